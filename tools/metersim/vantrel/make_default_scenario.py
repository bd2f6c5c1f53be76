#!/usr/bin/env python3
"""Writes the default scenario of the simulated Vantrel strip meter: four weeks of a patient who
tests before breakfast and dinner and often before lunch and at bedtime, with the usual scatter of
highs and lows, a ketone test after each reading above 250 mg/dL, a weekly control-solution test
and two readings whose date the meter lost after a battery change. Deterministic: the same file
every run."""
import datetime
import json
import random
import sys

END = datetime.datetime(2026, 12, 13, 10, 15, 42)
DAYS = 28
rng = random.Random(20261213)
results = []


def add(when, value, kind="G", status=0):
    results.append({"value": value, "year": when.year, "month": when.month, "day": when.day,
                    "hour": when.hour, "minute": when.minute, "kind": kind, "status": status})


def glucose(base, spread):
    value = int(rng.gauss(base, spread))
    if rng.random() < 0.04:
        value = rng.randint(45, 69)
    elif rng.random() < 0.07:
        value = rng.randint(251, 380)
    if value > 600:
        return "HI"
    if value < 20:
        return "LO"
    return str(max(20, value))


def test(when, base, spread):
    value = glucose(base, spread)
    status = 0x02 if lost_date(when) else 0
    add(when, value, "G", status)
    if value == "HI" or (value.isdigit() and int(value) > 250):
        later = when + datetime.timedelta(minutes=rng.randint(3, 9))
        add(later, str(rng.randint(3, 18)), "K", status)


def lost_date(when):
    # The battery was changed on the tenth day: the first two readings after it have no date.
    return when.date() == (END - datetime.timedelta(days=DAYS - 10)).date() and when.hour < 13


def at(day, hour, minute, jitter):
    return day + datetime.timedelta(hours=hour, minutes=minute + rng.randint(-jitter, jitter))


start = (END - datetime.timedelta(days=DAYS)).replace(hour=0, minute=0, second=0)
for n in range(DAYS + 1):
    day = start + datetime.timedelta(days=n)
    slots = [(7, 5, 150, 30), (12, 20, 160, 45), (18, 35, 170, 45), (22, 30, 165, 50)]
    for hour, minute, base, spread in slots:
        when = at(day, hour, minute, 25)
        if when > END:
            break
        if (hour == 12 or hour == 22) and rng.random() < 0.35:
            continue
        test(when, base, spread)
    if n % 7 == 3 and at(day, 9, 0, 0) < END:
        add(at(day, 9, 30, 10), str(rng.randint(112, 128)), "G", 0x01)
# One reading above the meter's range and one below it.
add(END - datetime.timedelta(days=5, hours=2), "HI")
add(END - datetime.timedelta(days=4, hours=6), "LO")
results.sort(key=lambda r: (r["year"], r["month"], r["day"], r["hour"], r["minute"]))

scenario = {
    "serial": "XK1204518873",
    "version": "V2.31 A",
    "clock": {"year": END.year, "month": END.month, "day": END.day, "hour": END.hour,
              "minute": END.minute, "second": END.second},
    "checksumPrefix": True,
    "results": results,
}
out = open(sys.argv[1], "w") if len(sys.argv) > 1 else sys.stdout
json.dump(scenario, out, indent=1)
out.write("\n")
