#!/usr/bin/env python3
"""Writes resources/scenarios/zentry-default.json: three weeks of a Zentry meter's readings.

Four glucose tests a day (before breakfast, lunch and dinner, and at bedtime) with a little
day-to-day variation, a control-solution test each week, two ketone tests on a sick day, one
ketone control test, one reading above the meter's range and one below, a clock change and a
meter alarm (neither of which is a test result). Run it again to regenerate the file."""
import datetime
import json
import os
import random

random.seed(20261214)
START = datetime.date(2026, 11, 23)
DAYS = 21
SLOTS = [((7, 10), 118, 22), ((12, 25), 142, 35), ((18, 40), 151, 38), ((22, 15), 133, 28)]

events = []


def add(kind, day, hour, minute, value, flag=0, valid=1):
    events.append({"type": kind, "valid": valid, "date": day.isoformat(), "time": "%02d:%02d" % (hour, minute),
                   "value": value, "flag": flag})


for n in range(DAYS):
    day = START + datetime.timedelta(days=n)
    for (hour, minute), mean, spread in SLOTS:
        minute = max(0, min(59, minute + random.randint(-12, 12)))
        value = max(40, int(random.gauss(mean, spread)))
        add(1, day, hour, minute, value)
    if n % 7 == 2:
        add(3, day, 9, 5, random.randint(110, 130))  # control solution
    if n == 10:  # a sick day
        add(4, day, 8, 2, 6)
        add(4, day, 19, 31, 3)
    if n == 11:
        add(5, day, 9, 45, 10)  # ketone control solution
    if n == 15:
        add(1, day, 15, 20, 0, flag=2)  # above the meter's range
    if n == 17:
        add(1, day, 3, 12, 0, flag=1)  # below the meter's range
    if n == 6:
        add(0, day, 10, 0, 0)  # the clock was changed
    if n == 13:
        add(2, day, 14, 0, 1)  # a meter alarm

scenario = {
    "serialNumber": "ZGA0412345",
    "meterName": "ZENTRY",
    "clock": "2026-12-14 08:30:00",
    "unitsValue": 0,
    "padSerial": True,
    "etxEachFrame": False,
    "enqAtPowerUp": False,
    "events": events,
    "faults": {"noAnswer": False, "nakForever": False, "badChecksum": 0, "unplugAfterFrames": -1},
}

root = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "..")
path = os.path.join(root, "resources", "scenarios", "zentry-default.json")
# One event a line keeps the file easy to read and to diff.
head = dict(scenario)
del head["events"]
text = json.dumps(head, indent=1)[:-2] + ',\n "events": [\n  ' + ",\n  ".join(json.dumps(e) for e in events) + "\n ]\n}\n"
json.loads(text)
with open(path, "w") as out:
    out.write(text)
print("%s: %d events" % (os.path.normpath(path), len(events)))
