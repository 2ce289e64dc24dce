import csv

import numpy
import pandas


def decode(field, code_page="cp1252"):
    """The field's text: UTF-8 where its bytes are UTF-8, the files' code page where not."""
    if not isinstance(field, str):
        return field  # NaN: past the end of a shorter row
    raw = field.encode("utf-8", "surrogateescape")
    try:
        return raw.decode("utf-8")
    except UnicodeDecodeError:
        return raw.decode(code_page, "replace")


def read_output(name, code_page="cp1252"):
    """A table of every field as text, column 0 the file's name: as many columns as the longest
    row has, NaN past the end of a shorter one, "" where a value is empty."""
    with open(name, "rb") as f:
        counts = numpy.array([line.count(b",") + 1 for line in f])
    if counts.size == 0:
        return pandas.DataFrame()
    width = counts.max()
    table = pandas.read_csv(name, header=None, names=range(width), quoting=csv.QUOTE_NONE,
                            dtype=str, keep_default_na=False, encoding="utf-8",
                            encoding_errors="surrogateescape")
    table = table.where(numpy.arange(width) < counts[:, None])
    return table.apply(lambda column: column.map(lambda field: decode(field, code_page)))
