"""The README's recipes for reading the output, on an output the converter makes from files that
hold what trips readers: a comma in a value, a quote that opens and never closes, a value in a
single-byte code page beside a UTF-8 name, rows of other lengths, leading zeros and spaces, a
value over the csv module's default field limit, and an output of no rows.

Usage: readers_test.py csv|pandas QUILLET_CONVERT README; status 77 (skipped) without pandas."""
import pathlib
import subprocess
import sys
import tempfile

HERE = pathlib.Path(__file__).resolve().parent
LONG = "x" * 200_000

# name, the file's bytes after its report line, the row's fields after the name
FILES = [
    ("JOB1.TXT", b"Pages=12\r\nStatus=OK  \r\n", ["t", "12", "OK"]),
    ("comma.txt", b"Customer=Smith, John\nPages=3\n", ["t", "Smith", " John", "3"]),
    ("quote.txt", b'Note="open\nPages=4\n', ["t", '"open', "4"]),
    ("Bericht-\u00dc.txt", b"Ort=Stra\xdfe\nPrice=\x80 5\n", ["t", "Stra\u00dfe", "\u20ac 5"]),
    ("short.txt", b"", ["t"]),
    ("text.txt", b"Copies=007\nPages= 12\nEmpty=\n", ["t", "007", " 12", ""]),
    ("long.txt", b"Log=" + LONG.encode() + b"\n", ["t", LONG]),
]


def make_output(convert, folder):
    stats = folder / "stats"
    stats.mkdir()
    for name, rest, _ in FILES:
        (stats / name).write_bytes(b"Time of report=t\r\n" + rest)
    output = folder / "out.csv"
    paths = [str(stats / name) for name, _, _ in FILES]
    subprocess.run([convert, "-o", str(output)] + paths, check=True, stderr=subprocess.DEVNULL)
    empty = folder / "empty.csv"
    empty.write_bytes(b"")
    return output, empty


def expected():
    return [[name] + fields for name, _, fields in FILES]


def rows_of_table(table):
    """The table's rows as lists, each cut where its NaN padding begins."""
    rows = []
    for _, row in table.iterrows():
        fields = list(row)
        while fields and not isinstance(fields[-1], str):
            fields.pop()
        rows.append(fields)
    return rows


def check_readme(readme, recipe):
    text = (HERE / recipe).read_text(encoding="utf-8")
    if "```python\n" + text + "```\n" not in pathlib.Path(readme).read_text(encoding="utf-8"):
        sys.exit(f"README.md does not show {recipe} as it is")


def main():
    reader, convert, readme = sys.argv[1:4]
    sys.path.insert(0, str(HERE))
    if reader == "csv":
        import read_csv as recipe
        as_rows = list
    else:
        try:
            import pandas  # noqa: F401
        except ImportError:
            print("no pandas (Debian's python3-pandas): skipped")
            sys.exit(77)
        import read_pandas as recipe
        as_rows = rows_of_table
    check_readme(readme, recipe.__name__ + ".py")
    failures = 0
    with tempfile.TemporaryDirectory() as folder:
        output, empty = make_output(convert, pathlib.Path(folder))
        got = as_rows(recipe.read_output(output))
        for want, row in zip(expected(), got):
            if row != want:
                print(f"FAIL {want[0]}: {[field[:40] for field in row]}")
                failures += 1
        if len(got) != len(FILES):
            print(f"FAIL {len(got)} rows, not {len(FILES)}")
            failures += 1
        if as_rows(recipe.read_output(empty)) != []:
            print("FAIL the empty output gives rows")
            failures += 1
    print(f"{reader}: {len(FILES)} rows read as written" if not failures else f"{failures} failed")
    sys.exit(1 if failures else 0)


if __name__ == "__main__":
    main()
