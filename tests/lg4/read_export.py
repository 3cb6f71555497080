#!/usr/bin/env python3
# Reads lg4's exports back with Python's own csv and json modules and prints every record in one
# form, a line per record with tab-separated fields, so a test can compare them:
#   number, description (CR and LF written as \r and \n), amount and total with four places,
#   date, time, weekday, and 1 when the record's stamps were flagged, else 0.
# Usage: read_export.py csv|json|lines FILE
import csv
import json
import sys


def show(number, description, amount, date, time, weekday, total, flagged):
    description = description.replace("\r", "\\r").replace("\n", "\\n")
    fields = [str(number), description, "%.4f" % amount, date or "", time or "", weekday or "",
              "%.4f" % total, "1" if flagged else "0"]
    print("\t".join(fields))


kind, name = sys.argv[1], sys.argv[2]
with open(name, newline="", encoding="utf-8") as f:
    if kind == "csv":
        rows = list(csv.DictReader(f))
        for r in rows:
            show(int(r["number"]), r["description"], float(r["amount"]), r["date"], r["time"],
                 r["weekday"], float(r["total"]), r["stamp_error"] != "")
    else:
        objects = json.load(f) if kind == "json" else [json.loads(l) for l in f if l.strip()]
        for o in objects:
            show(o["number"], o["description"], o["amount"], o["date"], o["time"], o["weekday"],
                 o["total"], o["stamp_error"] is not None)
