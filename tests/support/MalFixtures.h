#pragma once
// Meter collections and MAL Binary files for device-server and client tests.
#include <cstdint>
#include <string>
#include <vector>

#include "MALMeterData.h"
#include "malKeys.h"

namespace vantrel_test {

struct CollectionSpec {
  std::string serial = "VT1234567";
  int results = 3;
  int events = 0;
  int tags = 2;
  int reminders = 2;
  int tagTables = 1;
  uint16_t meterType = kMeterTypeDosalto;
};

// A standard collection (free with freeMeterCollection) filled after `shape`: results carry
// record numbers 1, 2, 3 ... and glucose 100, 101, ...; tags and reminders texts "tag1",
// "rem1" ...; the counts in its MeterTop match.
MeterCollection* makeCollection(const CollectionSpec& shape);

// The shape of a collection as full as a meter's (about half a megabyte in a full read).
CollectionSpec fullCollectionSpec(const std::string& serial = CollectionSpec().serial);

// The collection's held records back to back, as a MAL Binary file holds them.
std::vector<uint8_t> collectionFileBytes(const MeterCollection* collection);

// Writes a MAL Binary file of `shape` at `path` (folders made); false on failure.
bool writeMalFile(const std::string& path, const CollectionSpec& shape);

// Login keys for tests that run a device server of their own (in process, or faked).
const MalLoginKeys& testLoginKeys();

// Writes `keys` as the installation's key file under the current VANTREL_ROOT (a test's
// TempRoot), so that clients reading the installation's keys find them, with `mode` and, unless
// -1, the group `group`; false on failure.
bool writeTestKeyFile(const MalLoginKeys& keys = testLoginKeys(), unsigned mode = 0640, int group = -1);

}  // namespace vantrel_test
