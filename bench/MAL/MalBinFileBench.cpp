// Writing a full standard collection as a MAL Binary file and reading it back, beside writing the
// same bytes durably (temporary file, fsync, rename) and reading them back: the ratio (wall-clock,
// as the waiting for the disk is part of both) is what the format's checks, its copies, its file
// naming and its log lines add to the file system's own work. The log is at the device server's
// default level (every line written), into a pipe read as a log daemon would.
#include <benchmark/benchmark.h>

#include <string>
#include <unistd.h>

#include "../../tests/support/TempRoot.h"
#include "../../tests/support/TestMeterData.h"
#include "BenchRatios.h"
#include "MALMeterData.h"
#include "VantrelPath.h"
#include "fileio.h"
#include "malprocessbinfile.h"

namespace {

// One temporary root and one full collection for the whole run.
struct Setting {
  Setting() {
    collection = vantrel::testing::makeFullStandardCollection("BENCH01");
    bytes = meterCollectionBytes(collection);
    vantrel::makeFolders(vantrel::rootPath(kMalBinFolder));
    plainPath = vantrel::rootPath(kMalBinFolder) + "plain.bin";
  }
  ~Setting() { freeMeterCollection(collection); }
  vantrel::testing::TempRoot root;
  MeterCollection* collection;
  std::string bytes, plainPath;
};

Setting& setting() {
  static Setting shared;
  return shared;
}

void BM_MalBinaryWriteAndRead(benchmark::State& state) {
  Setting& s = setting();
  const std::string written = vantrel::rootPath(kMalBinFolder) + "WRITE01.mal";
  for (auto _ : state) {
    benchmark::DoNotOptimize(saveMeterCollection(s.collection, "WRITE01"));
    MeterCollection* read = getBinFile(written.c_str());
    benchmark::DoNotOptimize(read);
    freeMeterCollection(read);
    unlink(written.c_str());
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(s.bytes.size()));
}
BENCHMARK(BM_MalBinaryWriteAndRead)->Unit(benchmark::kMicrosecond);

// Baseline: the same bytes through a durable write and a read back into memory.
void BM_DurableWriteAndReadBack(benchmark::State& state) {
  Setting& s = setting();
  std::string read;
  for (auto _ : state) {
    benchmark::DoNotOptimize(vantrel::writeFileAtomically(s.plainPath, s.bytes, 0600));
    benchmark::DoNotOptimize(vantrel::readSmallFile(s.plainPath, read, kMaxMalBinFileSize));
    unlink(s.plainPath.c_str());
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(s.bytes.size()));
}
BENCHMARK(BM_DurableWriteAndReadBack)->Unit(benchmark::kMicrosecond);

// The reader's checks and copies alone, on bytes in memory, beside a plain copy of them.
void BM_ProcessBinFileInMemory(benchmark::State& state) {
  Setting& s = setting();
  // The checks alone: without the per-record summary lines.
  const int level = eprintfDebugLevel;
  eprintfDebugLevel = 2;
  for (auto _ : state) {
    MeterCollection* read = processBinFile(s.bytes.data(), long(s.bytes.size()), 1);
    benchmark::DoNotOptimize(read);
    freeMeterCollection(read);
  }
  eprintfDebugLevel = level;
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(s.bytes.size()));
}
BENCHMARK(BM_ProcessBinFileInMemory)->Unit(benchmark::kMicrosecond);

void BM_CopySameBytesInMemory(benchmark::State& state) {
  Setting& s = setting();
  std::string copy;
  for (auto _ : state) {
    copy.assign(s.bytes);
    benchmark::DoNotOptimize(copy.data());
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(s.bytes.size()));
}
BENCHMARK(BM_CopySameBytesInMemory)->Unit(benchmark::kMicrosecond);

const bool kRatios = [] {
  benchratios::moveStandardOutputToPipe();
  benchratios::addRatio("MAL Binary write + read / durable write + read back", "BM_MalBinaryWriteAndRead",
                        "BM_DurableWriteAndReadBack", 1.5, benchratios::Clock::Real);
  benchratios::addRatio("MAL Binary checks in memory / plain copy", "BM_ProcessBinFileInMemory",
                        "BM_CopySameBytesInMemory", 0);
  return true;
}();

}  // namespace

BENCHRATIOS_MAIN()
