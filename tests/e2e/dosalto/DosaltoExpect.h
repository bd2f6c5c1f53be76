#pragma once
// What a client should hold after reading a simulated insulin-calculator meter: its records
// compared with the meter's scenario, setting by setting and record by record.
#include <memory>
#include <vector>

#include "DosaltoMeterModel.h"
#include "MALClient.h"
#include "MALMeterData.h"

namespace dosalto_e2e {

// Every record of one client slot, copied out after a read.
struct Received {
  MeterTop top{};
  std::unique_ptr<MeterSecond> second;
  std::vector<MeterResult> results;
  std::vector<MeterTag> tags;
  std::vector<MeterReminder> reminders;
  std::vector<MeterTagTable> tagTables;
};

// Copies the slot's records out of the client (gtest failures when they cannot be had).
Received receive(MALClient& client, int slot);

// The parts of a read compared with the scenario the meter played.
void expectTop(const MeterTop& top, const DosaltoMeterModel& meter);
void expectSecond(const MeterSecond& second, const DosaltoMeterModel& meter);
void expectResults(const std::vector<MeterResult>& results, const DosaltoMeterModel& meter);
void expectReminders(const std::vector<MeterReminder>& reminders, const DosaltoMeterModel& meter);
void expectTags(const std::vector<MeterTag>& tags, const DosaltoMeterModel& meter);
void expectTagTables(const std::vector<MeterTagTable>& tables, const DosaltoMeterModel& meter);
// All of the above.
void expectCollection(const Received& got, const DosaltoMeterModel& meter);

}  // namespace dosalto_e2e
