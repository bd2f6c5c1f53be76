#!/usr/bin/env python3
"""Writes the default scenario of the simulated insulin-calculator meter: 90 days of a patient on
basal-bolus therapy (glucose tests before meals and at bedtime, some after meals, calculator doses
with carbohydrates, a long-acting dose at night), with the usual scatter of highs and lows, a few
tagged results, reminders and tag tables. Deterministic: the same file every run."""
import datetime
import json
import random
import sys

END = datetime.datetime(2026, 12, 13, 10, 15)
METER_LANGUAGE = 0
DAYS = 90
rng = random.Random(20261213)

results = []


def add(kind, when, rest):
    results.append({
        "type": kind, "recordNumber": len(results) + 1,
        "month": when.month, "day": when.day, "year": when.year - 2000,
        "hour": when.hour, "minute": when.minute, "valid": 1,
        "rest": [str(v) for v in rest],
    })


def glucose_value(base, spread):
    value = int(rng.gauss(base, spread))
    if rng.random() < 0.04:
        value = rng.randint(48, 69)            # a low
    elif rng.random() < 0.06:
        value = rng.randint(250, 360)          # a high
    return max(20, min(600, value))


def test(when, base, spread, meal, tags=0):
    value = glucose_value(base, spread)
    text = "HI" if rng.random() < 0.002 else ("LO" if rng.random() < 0.002 else str(value))
    # ketone flag, temperature range, battery, meal marking, control solution, value, tags, table index
    add(0, when, [0, 0, 3, meal, 0, text, tags, 0])
    return value


def calculator_dose(when, carbs, glucose):
    meal_half_units = round(carbs / 10 * 2)
    correction = max(-4, min(8, round((glucose - 120) / 40 * 2)))
    total = max(0, meal_half_units + correction)
    # style, style data, correction, override, total, meal insulin, insulin on board, carbohydrates
    add(1, when, [0, 0, correction, 0, total, meal_half_units, 0, carbs])


def at(day, hour, minute, jitter):
    moment = day.replace(hour=hour, minute=minute) + datetime.timedelta(minutes=rng.randint(-jitter, jitter))
    return moment.replace(second=0)


start = (END - datetime.timedelta(days=DAYS - 1)).replace(hour=0, minute=0)
for n in range(DAYS):
    day = start + datetime.timedelta(days=n)
    if day.date() > END.date():
        break
    for hour, minute, base, carbs in ((7, 10, 135, 45), (12, 30, 125, 60), (18, 40, 140, 70)):
        when = at(day, hour, minute, 35)
        if day.date() == END.date() and when > END:
            continue
        tags = 0x01 if rng.random() < 0.15 else 0
        value = test(when, base, 28, 1, tags)
        calculator_dose(when + datetime.timedelta(minutes=2), carbs + rng.randint(-15, 20), value)
        if rng.random() < 0.3:
            after = when + datetime.timedelta(minutes=120 + rng.randint(-15, 30))
            if after <= END:
                test(after, 165, 35, 2, 0x02 if rng.random() < 0.3 else 0)
    if day.date() < END.date():
        night = at(day, 22, 15, 40)
        if rng.random() < 0.85:
            test(night, 130, 30, 0, 0x08 if rng.random() < 0.1 else 0)
        add(2, night + datetime.timedelta(minutes=3), [1, 40 + 2 * rng.randint(-2, 2)])  # long-acting
        if rng.random() < 0.1:
            add(2, at(day, 15, 30, 60), [0, 4])  # a rapid-acting correction dose

tag_names = ["Before meal", "After meal", "Fasting", "Exercise", "Sick", "Stress", "Alcohol",
             "Snack", "Medication", "Other", ""]
main_table = {"info": 0, "tags": [{"k": 1 if name else 0, "text": name} for name in tag_names]}
reminder_texts = ["Breakfast", "Lunch", "Dinner", "Bedtime", "Check glucose", "Insulin",
                  "Walk", "Doctor", "Pharmacy", "Snack", "Water", "Other"]

scenario = {
    "serialNumber": "DOS4812073365",
    "softwareVersion": "02.10.07",
    "recoveryFlag": 0,
    "month": END.month, "day": END.day, "year": END.year - 2000, "hour": END.hour, "minute": END.minute,
    "clockType": 0,
    "firstName": "Maria", "lastName": "Lindqvist", "middleName": "E", "patientId": "PT-20451",
    # Each text carries the language it was written in: the meter's own.
    "reminderTexts": [{"number": METER_LANGUAGE, "text": t} for t in reminder_texts],
    "reminders": [
        {"type": 1, "textIndex": 1, "status": 1, "hour": 7, "minute": 0},
        {"type": 1, "textIndex": 2, "status": 1, "hour": 12, "minute": 30},
        {"type": 1, "textIndex": 3, "status": 1, "hour": 18, "minute": 30},
        {"type": 1, "textIndex": 4, "status": 1, "hour": 22, "minute": 0},
        {"type": 2, "textIndex": 5, "status": 0, "hour": 15, "minute": 0},
    ] + [{"type": 0, "textIndex": 0, "status": 0, "hour": 0, "minute": 0}] * 7,
    "reminderOrder": [1, 2, 3, 4, 5],
    "activeTheme": 1,
    "customTheme": [],
    "weeklyTrend": [1, 70, 180, 12, 7, 26, 9, 0, 0],
    "glucoseUnits": 1,
    "languages": [[0, 1], [1, 1], [2, 1], [3, 1], [4, 1], [5, 1]],
    "language": METER_LANGUAGE,
    "insulinLock": [1, 1],
    "calculatorActive": 2,
    "insulinOnBoard": [1, 8],
    "foodUnits": 0,
    "servingsDefinition": 15,
    "correctionSetup": 1,
    "doseIncrement": 1,
    "insulinLogging": [1, 1],
    "calculatorSetup": [1, 1],
    "carbRatio": {"values": [10, 12, 12, 10, 10], "last": 1},
    "servingsRatio": {"values": [2, 2, 2, 2, 2], "last": 1},
    "bgDrop": {"values": [40, 40, 45, 45, 40], "last": 1},
    "bgTarget": {"values": [110, 110, 120, 120, 130], "last": 1},
    "bgTargetRange": {"low": [90, 90, 100, 100, 110], "high": [130, 130, 140, 140, 150], "last": 1},
    "mealDoses": [6, 8, 9],
    "correctionType": 0,
    "notificationSound": 1,
    "buttonSound": 1,
    "tagTable": 1, "tagLanguage": 0, "tagsEnabled": 1,
    "tagOrder": [1, 2, 3, 4, 5, 6, 7, 8, 9, 10],
    "tagTables": [[1, main_table]],
    "firstStart": 0,
    "results": results,
}

json.dump(scenario, open(sys.argv[1], "w") if len(sys.argv) > 1 else sys.stdout, indent=1)
