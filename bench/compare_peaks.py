#!/usr/bin/env python3
"""Compare two runs' peaks: the CSV files that `pvx run ... --peaks FILE` writes before and after a
change. Prints the largest difference of each quantity (flows in m3/s, levels in m), where it is, and
how many values moved; exit code 1 when the two files do not list the same elements and entries, or
when a difference exceeds the limits given (--flow, --level).

    python3 bench/compare_peaks.py before.csv after.csv [--flow 0.0005] [--level 0.001]
"""
import argparse
import csv
import sys

COLUMNS = ["peak flow (m3/s)", "peak upstream level (m)", "peak downstream level (m)", "peak level (m)"]


def read(path):
    rows = {}
    with open(path, newline="") as f:
        for row in csv.DictReader(f):
            rows[(row["kind"], row["name"], row["entry"])] = row
    return rows


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("before")
    parser.add_argument("after")
    parser.add_argument("--flow", type=float, default=None, help="largest flow difference allowed (m3/s)")
    parser.add_argument("--level", type=float, default=None, help="largest level difference allowed (m)")
    args = parser.parse_args()
    before, after = read(args.before), read(args.after)
    if before.keys() != after.keys():
        print("the two runs do not hold the same elements and entries: %d only before, %d only after"
              % (len(before.keys() - after.keys()), len(after.keys() - before.keys())))
        return 1
    failed = False
    for column in COLUMNS:
        largest, where, moved, count = 0.0, None, 0, 0
        for key, row in before.items():
            a, b = row[column], after[key][column]
            if a == "" and b == "":
                continue
            if (a == "") != (b == ""):
                print("%s: %s has a value in one run only" % (column, key))
                failed = True
                continue
            count += 1
            d = abs(float(a) - float(b))
            if d > 0.0:
                moved += 1
            if d > largest:
                largest, where = d, key
        limit = args.flow if column.startswith("peak flow") else args.level
        over = limit is not None and largest > limit
        failed = failed or over
        print("%-26s values %6d  moved %6d  largest difference %.6g%s%s"
              % (column, count, moved, largest, "" if where is None else " at %s %s entry %s" % where,
                 "  OVER THE LIMIT %g" % limit if over else ""))
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
