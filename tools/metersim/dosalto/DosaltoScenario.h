#pragma once
// Scenario files of simulated insulin-calculator meters: JSON whose keys are the field names of
// DosaltoMeterModel (see DosaltoMeterModel.h); a missing key keeps the model's default. Tag tables
// are a list of [table number, table] pairs; results list the texts the meter sends after the
// common part of each "$result?" line. Texts are UTF-8; a text with a character the meter cannot
// hold (see MeterText.h), or a name or patient ID with a comma, is refused with the field's name.
// The clock fields give the meter's clock when it powers up; from then on it runs. A scenario
// may instead give "clockOffsetMinutes", and move its results with the clock by "moveRecords"
// (ScenarioClock.h).
#include <string>

#include "DosaltoMeterModel.h"
#include "ScenarioClock.h"

// Reads a scenario file; false with a reason in `error` when it cannot be read or is malformed.
bool loadDosaltoScenario(const std::string& path, DosaltoMeterModel& model, std::string& error);
bool parseDosaltoScenario(const std::string& json, DosaltoMeterModel& model, std::string& error);
std::string dosaltoScenarioJson(const DosaltoMeterModel& model);
// Moves every result of `model` as `clock` says; false (and `error`) when one would leave the
// years the meter shows.
bool moveDosaltoResults(DosaltoMeterModel& model, const ScenarioClock& clock, std::string& error);
