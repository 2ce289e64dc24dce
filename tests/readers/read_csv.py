import csv
import sys

# A value may be longer than the csv module's default limit of 128 KiB.
csv.field_size_limit(sys.maxsize)


def decode(field, code_page="cp1252"):
    """The field's text: UTF-8 where its bytes are UTF-8, the files' code page where not."""
    raw = field.encode("utf-8", "surrogateescape")
    try:
        return raw.decode("utf-8")
    except UnicodeDecodeError:
        return raw.decode(code_page, "replace")


def read_output(name, code_page="cp1252"):
    """Every row as a list of its fields: the file's name first, then its values."""
    with open(name, newline="", encoding="utf-8", errors="surrogateescape") as f:
        return [[decode(field, code_page) for field in row]
                for row in csv.reader(f, quoting=csv.QUOTE_NONE)]
