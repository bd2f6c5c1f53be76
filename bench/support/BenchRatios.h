#pragma once
// Benchmarks whose goal is a ratio to a baseline measured in the same run print that ratio after
// the usual table: each ratio names the benchmark timed and its baseline by their names as
// Google Benchmark shows them. The ratios are printed for the reader; nothing is asserted.
#include <string>

namespace benchratios {

// Which time a ratio compares: the CPU time of the benchmark's thread (work done on one thread,
// less disturbed on a busy machine) or the wall-clock time (work spread over threads or processes).
enum class Clock { Cpu, Real };

// After the run, prints "<label>: <timed / baseline>" (three significant digits) with the goal.
// With repetitions the median of each benchmark is used.
void addRatio(std::string label, std::string timed, std::string baseline, double goal, Clock clock = Clock::Cpu);

// A line printed after the ratios (a benchmark's own summary).
void addLine(std::string line);

// A command-line flag used unless the command line gives it otherwise (such as repetitions run
// in random order, so that a busy machine weighs on a benchmark and its baseline alike).
void addDefaultFlag(std::string flag);

// Standard output of the code under test (its log) goes into a pipe that a thread of its own
// reads and drops, as a log daemon reads a service's output; the report goes where standard
// output went before. Call before the run.
void moveStandardOutputToPipe();

// Runs the benchmarks selected on the command line, then prints the registered ratios and lines.
int runAndPrintRatios(int argc, char** argv);

}  // namespace benchratios

// The main of a benchmark program that prints ratios.
#define BENCHRATIOS_MAIN() \
  int main(int argc, char** argv) { return benchratios::runAndPrintRatios(argc, argv); }
