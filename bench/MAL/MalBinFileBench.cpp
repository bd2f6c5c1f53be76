// Writing and reading a full standard collection as a MAL Binary file, each beside a plain
// copy of the same bytes, so the cost of the format's checks and of the safe write is visible.
#include <benchmark/benchmark.h>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <unistd.h>

#include "../../tests/support/TempRoot.h"
#include "../../tests/support/TestMeterData.h"
#include "MALMeterData.h"
#include "VantrelPath.h"
#include "fileio.h"
#include "malprocessbinfile.h"

namespace {

// One temporary root and one full collection for the whole run.
struct Setting {
  Setting() {
    eprintfDebugLevel = 2;  // the per-record summary would be timed otherwise
    collection = vantrel::testing::makeFullStandardCollection("BENCH01");
    bytes = meterCollectionBytes(collection);
    vantrel::makeFolders(vantrel::rootPath(kMalBinFolder));
    path = vantrel::rootPath(kMalBinFolder) + "BENCH01.mal";
    plainPath = vantrel::rootPath(kMalBinFolder) + "plain.bin";
    vantrel::writeFileAtomically(path, bytes);
  }
  ~Setting() { freeMeterCollection(collection); }
  vantrel::testing::TempRoot root;
  MeterCollection* collection;
  std::string bytes, path, plainPath;
};

Setting& setting() {
  static Setting shared;
  return shared;
}

void plainWrite(const std::string& path, const std::string& bytes) {
  int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) return;
  benchmark::DoNotOptimize(write(fd, bytes.data(), bytes.size()));
  close(fd);
}

void BM_SaveMeterCollection(benchmark::State& state) {
  Setting& s = setting();
  std::string written = vantrel::rootPath(kMalBinFolder) + "WRITE01.mal";
  for (auto _ : state) {
    benchmark::DoNotOptimize(saveMeterCollection(s.collection, "WRITE01"));
    unlink(written.c_str());
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(s.bytes.size()));
}
BENCHMARK(BM_SaveMeterCollection)->Unit(benchmark::kMicrosecond);

// Baseline: the same bytes through the same temporary-file-and-rename write.
void BM_WriteSameBytesAtomically(benchmark::State& state) {
  Setting& s = setting();
  for (auto _ : state) {
    benchmark::DoNotOptimize(vantrel::writeFileAtomically(s.plainPath, s.bytes));
    unlink(s.plainPath.c_str());
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(s.bytes.size()));
}
BENCHMARK(BM_WriteSameBytesAtomically)->Unit(benchmark::kMicrosecond);

// Baseline: the same bytes with one plain write.
void BM_WriteSameBytesPlain(benchmark::State& state) {
  Setting& s = setting();
  for (auto _ : state) {
    plainWrite(s.plainPath, s.bytes);
    unlink(s.plainPath.c_str());
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(s.bytes.size()));
}
BENCHMARK(BM_WriteSameBytesPlain)->Unit(benchmark::kMicrosecond);

void BM_GetBinFile(benchmark::State& state) {
  Setting& s = setting();
  for (auto _ : state) {
    MeterCollection* read = getBinFile(s.path.c_str());
    benchmark::DoNotOptimize(read);
    freeMeterCollection(read);
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(s.bytes.size()));
}
BENCHMARK(BM_GetBinFile)->Unit(benchmark::kMicrosecond);

// Baseline: reading the same file's bytes into memory.
void BM_ReadSameBytesPlain(benchmark::State& state) {
  Setting& s = setting();
  std::string read;
  for (auto _ : state) {
    benchmark::DoNotOptimize(vantrel::readSmallFile(s.path, read, kMaxMalBinFileSize));
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(s.bytes.size()));
}
BENCHMARK(BM_ReadSameBytesPlain)->Unit(benchmark::kMicrosecond);

// The checks alone, on bytes in memory, beside a plain copy of them.
void BM_ProcessBinFileInMemory(benchmark::State& state) {
  Setting& s = setting();
  for (auto _ : state) {
    MeterCollection* read = processBinFile(s.bytes.data(), long(s.bytes.size()), 0);
    benchmark::DoNotOptimize(read);
    freeMeterCollection(read);
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(s.bytes.size()));
}
BENCHMARK(BM_ProcessBinFileInMemory)->Unit(benchmark::kMicrosecond);

void BM_MeterCollectionBytes(benchmark::State& state) {
  Setting& s = setting();
  for (auto _ : state) {
    std::string bytes = meterCollectionBytes(s.collection);
    benchmark::DoNotOptimize(bytes.data());
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(s.bytes.size()));
}
BENCHMARK(BM_MeterCollectionBytes)->Unit(benchmark::kMicrosecond);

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

}  // namespace
