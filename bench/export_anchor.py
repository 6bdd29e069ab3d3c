#!/usr/bin/env python3
"""The anchor of the export benchmark: an ObjectBase table to CSV (UTF-8 with
BOM, one column per field) the plain way, with struct and csv.

    export_anchor.py TABLE.tbl FIELDS.json OUT.csv RECORD_SIZE
"""
import csv
import json
import struct
import sys


def main():
    # Name, offset, width and kind of every field, as the table maker wrote them.
    table, layout, out, size = sys.argv[1], sys.argv[2], sys.argv[3], int(sys.argv[4])
    with open(layout, encoding="utf-8") as f:
        fields = json.load(f)
    with open(table, "rb") as src, open(out, "w", encoding="utf-8-sig", newline="") as dst:
        writer = csv.writer(dst)
        writer.writerow([f["name"] for f in fields])
        src.read(4)
        while True:
            record = src.read(size)
            if len(record) < size:
                break
            row = []
            for f in fields:
                o, w = f["offset"], f["width"]
                if f["kind"] == "int32":
                    row.append(struct.unpack_from("<i", record, o)[0])
                elif f["kind"] == "int64":
                    row.append(struct.unpack_from("<q", record, o)[0])
                else:
                    row.append(record[o:o + w].split(b"\0", 1)[0].decode("gbk", "replace"))
            writer.writerow(row)

main()
