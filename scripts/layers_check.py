#!/usr/bin/env python3
"""Fails when a folder of src/ (or tools/) uses another that it does not stand on.

The folders and what each stands on are the build's (BUILD/layers.txt, from
cmake/core_libraries.cmake). A folder may use itself and everything beneath the folders it
names, directly or through them; an include of another folder's header, or a symbol that only
another folder's library defines, is an error.

Usage: scripts/layers_check.py BUILD
"""

import pathlib
import re
import subprocess
import sys

ROOT = pathlib.Path(__file__).resolve().parent.parent
INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"/]+)/[^"]+"', re.MULTILINE)


def read_layers(build):
    """Each folder and the folders it names, as the build declared them."""
    layers = {}
    for line in (build / "layers.txt").read_text().splitlines():
        folder, _, below = line.partition("|")
        layers[folder] = [name for name in below.split(",") if name]
    return layers


def beneath(layers, folder):
    """The folder and everything it stands on."""
    seen, todo = set(), [folder]
    while todo:
        name = todo.pop()
        if name not in seen:
            seen.add(name)
            todo.extend(layers.get(name, []))
    return seen


def folder_of(path):
    top = path.relative_to(ROOT).parts
    return top[1] if top[0] == "src" else top[0]


def include_errors(layers):
    errors = []
    sources = [p for p in (ROOT / "src").rglob("*") if p.suffix in (".h", ".cpp")]
    sources += [p for p in (ROOT / "tools").rglob("*") if p.suffix in (".h", ".cpp")]
    for path in sorted(sources):
        folder = folder_of(path)
        if folder not in layers:
            errors.append(f"{path.relative_to(ROOT)}: its folder {folder} is not a layer")
            continue
        allowed = beneath(layers, folder)
        text = path.read_text(encoding="utf-8")
        for match in INCLUDE.finditer(text):
            used = match.group(1)
            if used in layers and used not in allowed:
                line = text.count("\n", 0, match.start()) + 1
                errors.append(f"{path.relative_to(ROOT)}:{line}: includes {used}/, "
                              f"which {folder} does not stand on")
    return errors


def symbols(archive, *flags):
    out = subprocess.run(["nm", "--format=posix", *flags, str(archive)], check=True,
                         capture_output=True, text=True).stdout
    names = set()
    for line in out.splitlines():
        fields = line.split()
        if len(fields) >= 2 and not fields[0].endswith(":") and not line.endswith(":"):
            names.add(fields[0])
    return names


def link_errors(build, layers):
    archives = {}
    for folder in layers:
        found = list(build.glob(f"src/libquillet_{folder}.a"))
        if found:
            archives[folder] = found[0]
    defined = {folder: symbols(path, "--defined-only") for folder, path in archives.items()}
    errors = []
    for folder, path in sorted(archives.items()):
        allowed = beneath(layers, folder)
        for name in sorted(symbols(path, "--undefined-only")):
            owners = {other for other, names in defined.items() if name in names}
            if owners and not owners & allowed:
                demangled = subprocess.run(["c++filt", name], check=True, capture_output=True,
                                           text=True).stdout.strip()
                errors.append(f"libquillet_{folder}.a uses {demangled} from "
                              f"{', '.join(sorted(owners))}, which {folder} does not stand on")
    return errors, len(archives)


def main():
    if len(sys.argv) != 2:
        print(__doc__.strip().splitlines()[-1], file=sys.stderr)
        return 2
    build = pathlib.Path(sys.argv[1]).resolve()
    layers = read_layers(build)
    errors = include_errors(layers)
    link, checked = link_errors(build, layers)
    errors += link
    for error in errors:
        print(f"layers: {error}", file=sys.stderr)
    if errors:
        return 1
    print(f"layers: {len(layers)} folders, {checked} libraries, every use points down")
    return 0


if __name__ == "__main__":
    sys.exit(main())
