#!/usr/bin/env python3
"""What a user would do instead of the program's import: a plain Python loop
that reads the file and makes the same inserts in one transaction (WAL,
synchronous NORMAL). The benchmarks' reference for `import csv` and
`import ical`:
    plain_import.py DATABASE csv FILE
    plain_import.py DATABASE ical FILE APARTMENT_ID
"""
import csv
import datetime
import sqlite3
import sys

INSERT = (
    "INSERT INTO bookings (property_id, platform, guest, checkin, checkout, gross, "
    "clean_income, platform_pct, pm_pct, cedolare_pct, manual_platform, manual_pm, "
    "clean_cost, extra, notes, created, guests, external_id, external_source, "
    "last_synced_at) VALUES (?, ?, ?, ?, ?, ?, 0, 15, 20, 21, 0, 0, 50, 0, ?, ?, 1, ?, ?, ?)"
)


def csv_rows(path, apartments):
    with open(path, newline="", encoding="utf-8") as f:
        reader = csv.reader(f, delimiter=";")
        next(reader)
        for r in reader:
            yield (apartments[r[1]], r[5], r[4], r[2], r[3], float(r[6]), r[0])


def ical_rows(path, apartment):
    event = {}
    with open(path, encoding="utf-8") as f:
        for line in f:
            line = line.rstrip("\r\n")
            key, _, value = line.partition(":")
            if line == "BEGIN:VEVENT":
                event = {}
            elif line == "END:VEVENT":
                d = lambda t: f"{t[0:4]}-{t[4:6]}-{t[6:8]}"
                yield (apartment, "iCal", event.get("SUMMARY", ""), d(event["DTSTART"]),
                       d(event["DTEND"]), 0.0, event["UID"])
            else:
                event[key.split(";")[0]] = value


def main():
    db, kind, path = sys.argv[1], sys.argv[2], sys.argv[3]
    con = sqlite3.connect(db, isolation_level=None)
    con.execute("PRAGMA journal_mode=WAL")
    con.execute("PRAGMA synchronous=NORMAL")
    source = "CSV" if kind == "csv" else "iCal"
    notes = "Importata da " + source
    today = datetime.date.today().isoformat()
    if kind == "csv":
        apartments = {name: pid for pid, name in con.execute("SELECT id, name FROM properties")}
        rows = csv_rows(path, apartments)
    else:
        rows = ical_rows(path, int(sys.argv[4]))
    con.execute("BEGIN IMMEDIATE")
    for pid, platform, guest, checkin, checkout, gross, ext in rows:
        stamp = datetime.datetime.now().isoformat(timespec="seconds")
        con.execute(INSERT, (pid, platform, guest, checkin, checkout, gross, notes, today, ext,
                             source, stamp))
    con.execute("COMMIT")
    con.close()


if __name__ == "__main__":
    main()
