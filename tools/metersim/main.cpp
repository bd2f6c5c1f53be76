// metersim: plays a meter on the socket bus (VANTREL_USB_BUS) so that the device server can be
// run end to end without hardware. With --bridge-pid it plays a USB-serial bridge with a serial
// meter behind it (BridgeProgram.h).
//
//   metersim [--bus DIR] [--name NAME] [--vid N] [--pid N] [--serial TEXT] [--version TEXT]
//            [--mode N] [--channel N] [--credits N] [--location N]
//            [--model NAME] [--scenario FILE] [--fault CODE:KIND[:COUNT[:MS[:SKIP]]]]
//            [--dfault KIND:WORD:COUNT] [--update-log FILE] ...
//
// KIND is noanswer, split, late, error, unplug or refuse; CODE the host command code (0x01 open,
// 0x15 take-on, 0x21 text: per complete line, 0x17-0x19, 0x10-0x12, 0x1A, 0x1B update
// commands; refuse turns an update command down); the first SKIP such reports pass untouched.
// The meter takes firmware and image updates; the data bytes of every update record and block it
// receives are appended to the --update-log FILE (the firmware part, then the user part; or the
// image). NAME picks what the meter does with text lines (textModels below); "echo", the
// default, answers each line with "ECHO " and the line;
// "dosalto" is an insulin-calculator meter, loaded from the scenario FILE when one is given
// (--scenario alone picks it). Its "$" commands get faults with --dfault or the control line
// "dfault KIND:WORD:COUNT" (KIND fail, checksum, noanswer or unplug; WORD the command word, as
// "date?" or "ptname"); the control line "dump" writes its model as one line "model <json>", then the
// line "model end".
// "sensortester" is the manufacturing sensor tester (product id 0x3750 unless --pid says
// otherwise): every line is answered "OK <line>", and "STREAM n" gets n more deliveries.
// While it runs, lines on standard input control it: "plug", "unplug", "send TEXT",
// "fault CODE:KIND[:COUNT[:MS[:SKIP]]]", "quit". What happens is written to standard output, one
// line each ("plugged", "opened", "text ...", "unplugged", ...). SIGTERM and SIGINT unplug the
// meter and end the program with status 0.
#include <glib-unix.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <string>

#include "BridgeProgram.h"
#include "DosaltoScenario.h"
#include "DosaltoTextModel.h"
#include "EchoTextModel.h"
#include "GlibSource.h"
#include "HidBus.h"
#include "HidMeterLayer.h"
#include "MalRunLoop.h"
#include "SensorTesterTextModel.h"
#include "SocketBusDevice.h"

namespace {

void say(const std::string& line) {
  fprintf(stdout, "%s\n", line.c_str());
  fflush(stdout);
}

std::optional<unsigned long> number(const char* text) {
  if (text == nullptr || *text == '\0') return std::nullopt;
  char* end = nullptr;
  unsigned long value = strtoul(text, &end, 0);
  if (*end != '\0') return std::nullopt;
  return value;
}

std::optional<HidFaultRule> parseFault(const std::string& text) {
  HidFaultRule rule;
  char kind[32] = "";
  int code = -1;
  int count = 1;
  unsigned delay = 0;
  int skip = 0;
  if (sscanf(text.c_str(), "%i:%31[a-z]:%d:%u:%d", &code, kind, &count, &delay, &skip) < 2) return std::nullopt;
  std::string k = kind;
  if (k == "noanswer") {
    rule.fault = HidFault::NoAnswer;
  } else if (k == "split") {
    rule.fault = HidFault::Split;
  } else if (k == "late") {
    rule.fault = HidFault::Late;
  } else if (k == "error") {
    rule.fault = HidFault::ErrorReply;
  } else if (k == "unplug") {
    rule.fault = HidFault::Unplug;
  } else if (k == "refuse") {
    rule.fault = HidFault::Refuse;
  } else {
    return std::nullopt;
  }
  if (code < 0 || code > 0x3F || count < 1 || skip < 0) return std::nullopt;
  rule.hostCode = static_cast<uint8_t>(code);
  rule.count = count;
  rule.delayMs = delay;
  rule.skip = skip;
  return rule;
}

// The meter text models by name; a family's command layer adds its row here.
bool knownTextModel(const std::string& name) {
  return name == "echo" || name == "dosalto" || name == "sensortester";
}

// Applies "KIND:WORD:COUNT" to the meter's "$" command faults; false when it is malformed.
bool addDosaltoFault(DosaltoTextModel* meter, const std::string& text) {
  size_t first = text.find(':');
  size_t last = text.rfind(':');
  if (meter == nullptr || first == std::string::npos || last == first) return false;
  std::string kind = text.substr(0, first);
  std::string word = text.substr(first + 1, last - first - 1);
  auto count = number(text.substr(last + 1).c_str());
  if (word.empty() || !count || *count > 1000) return false;
  DosaltoFaults& faults = meter->layer().faults();
  auto* table = kind == "fail" ? &faults.fail : kind == "checksum" ? &faults.badChecksum
                : kind == "noanswer" ? &faults.noAnswer : kind == "unplug" ? &faults.unplug : nullptr;
  if (table == nullptr) return false;
  (*table)[word] = static_cast<int>(*count);
  return true;
}

void printUsage(FILE* out) {
  fprintf(out,
          "usage: metersim [--bus DIR] [--name NAME] [--vid N] [--pid N] [--serial TEXT] [--version TEXT]\n"
          "                [--mode N] [--channel N] [--credits N] [--location N] [--model NAME]\n"
          "                [--scenario FILE] [--fault CODE:KIND[:COUNT[:MS[:SKIP]]]] [--dfault KIND:WORD:COUNT]\n"
          "                [--update-log FILE]\n");
}

int usage(const char* why) {
  fprintf(stderr, "metersim: %s\n", why);
  printUsage(stderr);
  return 2;
}

bool wantsHelp(int argc, char** argv) {
  for (int i = 1; i < argc; ++i) {
    if (strcmp(argv[i], "-h") == 0 || strcmp(argv[i], "--help") == 0) return true;
  }
  return false;
}

int help() {
  printf("metersim plays a meter on the socket bus (the folder --bus or VANTREL_USB_BUS) for the device\n"
         "server: a HID meter, or with --bridge-pid a USB-serial bridge with a serial meter behind it.\n"
         "Its vendor id is --vid, else VANTREL_METER_VENDOR_ID, else 0x3A5E.\n"
         "Lines on standard input control it (plug, unplug, dump, quit, ...); what happens is written to\n"
         "standard output, one line each. Installed, example scenarios are in\n"
         "/usr/share/vantrel-obrixa/scenarios/.\n\n"
         "A scenario's clock fields give the meter's clock at power-up, and its records keep their dates.\n"
         "It may also give \"clockOffsetMinutes\": N (the clock starts at the computer's local time moved\n"
         "by N minutes) and \"moveRecords\": \"days\" (every record moves by the whole days between the\n"
         "scenario's clock fields and the meter's starting clock, keeping its time of day) or \"exact\"\n"
         "(by the exact time between them): with both, the history ends as far before the meter's \"now\"\n"
         "on any day as on the day the scenario was written. See metersim(1).\n\n");
  printUsage(stdout);
  printBridgeUsage(stdout);
  return 0;
}

struct Program {
  std::string folder;
  std::string model = "echo";
  HidMeterSettings settings;
  std::vector<HidFaultRule> faults;
  std::string scenario;
  std::vector<std::string> dosaltoFaults;
  std::string updateLog;
  bool serialGiven = false;
  bool pidGiven = false;
};

int parse(int argc, char** argv, Program* program) {
  const char* bus = getenv("VANTREL_USB_BUS");
  program->folder = bus ? bus : "";
  program->settings.vendorId = vantrel::usb::meterVendorId();
  program->settings.name = "meter1";
  for (int i = 1; i < argc; ++i) {
    std::string option = argv[i];
    const char* value = i + 1 < argc ? argv[i + 1] : nullptr;
    if (value == nullptr) return usage(("missing value after " + option).c_str());
    ++i;
    auto numeric = number(value);
    if (option == "--bus") {
      program->folder = value;
    } else if (option == "--name") {
      if (strchr(value, '/') != nullptr || value[0] == '.' || value[0] == '\0') return usage("bad --name");
      program->settings.name = value;
    } else if (option == "--serial") {
      program->settings.serialNumber = value;
      program->serialGiven = true;
    } else if (option == "--version") {
      program->settings.version = value;
    } else if (option == "--model") {
      if (!knownTextModel(value)) return usage("unknown --model");
      program->model = value;
    } else if (option == "--scenario") {
      program->scenario = value;
      program->model = "dosalto";
    } else if (option == "--update-log") {
      program->updateLog = value;
    } else if (option == "--dfault") {
      program->dosaltoFaults.push_back(value);
    } else if (option == "--fault") {
      auto rule = parseFault(value);
      if (!rule) return usage("bad --fault");
      program->faults.push_back(*rule);
    } else if (!numeric) {
      return usage(("bad value or unknown option " + option).c_str());
    } else if (option == "--vid" && *numeric > 0 && *numeric <= 0xFFFF) {
      program->settings.vendorId = static_cast<uint16_t>(*numeric);
    } else if (option == "--pid" && *numeric <= 0xFFFF) {
      program->settings.productId = static_cast<uint16_t>(*numeric);
      program->pidGiven = true;
    } else if (option == "--mode" && *numeric <= 0xFF) {
      program->settings.mode = static_cast<uint8_t>(*numeric);
    } else if (option == "--channel" && *numeric >= 1 && *numeric <= 3) {
      program->settings.channel = static_cast<uint8_t>(*numeric);
    } else if (option == "--credits" && *numeric >= 1 && *numeric <= 0xFF) {
      program->settings.creditMax = static_cast<uint8_t>(*numeric);
    } else if (option == "--location" && *numeric <= 0xFFFFFFFF) {
      program->settings.location = static_cast<uint32_t>(*numeric);
    } else {
      return usage(("bad value for " + option).c_str());
    }
  }
  if (program->folder.empty()) return usage("no bus folder: give --bus or set VANTREL_USB_BUS");
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (wantsHelp(argc, argv)) return help();
  if (isBridgeCommandLine(argc, argv)) return runBridgeProgram(argc, argv);  // see BridgeProgram.h
  Program program;
  if (int status = parse(argc, argv, &program); status != 0) return status;
  MalRunLoop& loop = MalRunLoop::main();
  auto scheduler = [&loop](uint32_t ms, std::function<void()> work) { loop.addTimer(ms, false, std::move(work)); };
  std::unique_ptr<MeterTextModel> textModel;
  DosaltoTextModel* dosalto = nullptr;
  if (program.model == "dosalto") {
    DosaltoMeterModel model;
    std::string why;
    if (!program.scenario.empty() && !loadDosaltoScenario(program.scenario, model, why)) {
      fprintf(stderr, "metersim: cannot load scenario %s: %s\n", program.scenario.c_str(), why.c_str());
      return 1;
    }
    if (!program.serialGiven) program.settings.serialNumber = model.serialNumber;
    auto meterModel = std::make_unique<DosaltoTextModel>(std::move(model));
    dosalto = meterModel.get();
    textModel = std::move(meterModel);
    for (const std::string& fault : program.dosaltoFaults) {
      if (!addDosaltoFault(dosalto, fault)) return usage(("bad --dfault " + fault).c_str());
    }
  } else if (program.model == "sensortester") {
    if (!program.pidGiven) program.settings.productId = 0x3750;
    textModel = std::make_unique<SensorTesterTextModel>();
  } else {
    textModel = std::make_unique<EchoTextModel>();
  }
  SensorTesterTextModel* tester = dynamic_cast<SensorTesterTextModel*>(textModel.get());
  HidMeterLayer meter(program.settings, std::move(textModel), scheduler);
  if (tester != nullptr) {
    tester->setPush([&meter, scheduler](uint32_t ms, std::string text) {
      scheduler(ms, [&meter, text]() { meter.sendText(text); });
    });
  }
  for (const HidFaultRule& rule : program.faults) meter.addFault(rule);
  meter.setObserver([](const std::string& what) { say(what); });
  std::unique_ptr<FILE, int (*)(FILE*)> updateLog(nullptr, fclose);
  if (!program.updateLog.empty()) {
    updateLog.reset(fopen(program.updateLog.c_str(), "wb"));
    if (!updateLog) {
      fprintf(stderr, "metersim: cannot write %s: %s\n", program.updateLog.c_str(), strerror(errno));
      return 1;
    }
    meter.update().setRecorder([file = updateLog.get()](const uint8_t* bytes, size_t length) {
      fwrite(bytes, 1, length, file);
      fflush(file);
    });
  }
  SocketBusDevice device(program.folder, meter);

  std::string error;
  if (!device.plug(&error)) {
    fprintf(stderr, "metersim: cannot plug in at %s: %s\n", device.path().c_str(), error.c_str());
    return 1;
  }

  auto quit = +[](gpointer data) -> gboolean {
    static_cast<MalRunLoop*>(data)->stop();
    return G_SOURCE_REMOVE;
  };
  g_unix_signal_add(SIGTERM, quit, &loop);
  g_unix_signal_add(SIGINT, quit, &loop);

  std::string input;
  auto control = [&](const std::string& line) {
    if (line == "plug") {
      if (!device.plug(&error)) say("plug failed: " + error);
    } else if (line == "unplug") {
      device.unplug();
      say("unplugged");
    } else if (line.rfind("send ", 0) == 0) {
      meter.sendText(line.substr(5) + "\r\n");
    } else if (line.rfind("fault ", 0) == 0) {
      auto rule = parseFault(line.substr(6));
      if (rule) {
        meter.addFault(*rule);
      } else {
        say("bad fault: " + line.substr(6));
      }
    } else if (line.rfind("dfault ", 0) == 0) {
      if (!addDosaltoFault(dosalto, line.substr(7))) say("bad dfault: " + line.substr(7));
    } else if (line == "dump" && dosalto != nullptr) {
      std::string json = dosaltoScenarioJson(dosalto->model());
      std::replace(json.begin(), json.end(), '\n', ' ');
      say("model " + json);
      say("model end");
    } else if (line == "quit") {
      loop.stop();
    } else if (!line.empty()) {
      say("unknown control: " + line);
    }
  };
  std::unique_ptr<vantrel::usb::GlibFdWatch> stdinWatch;
  stdinWatch = std::make_unique<vantrel::usb::GlibFdWatch>(loop.context(), STDIN_FILENO, [&]() {
    char chunk[512];
    ssize_t got = read(STDIN_FILENO, chunk, sizeof(chunk));
    if (got <= 0) {  // no more control input: keep running until a signal
      stdinWatch.reset();
      return;
    }
    input.append(chunk, static_cast<size_t>(got));
    for (size_t feed = input.find('\n'); feed != std::string::npos; feed = input.find('\n')) {
      std::string line = input.substr(0, feed);
      input.erase(0, feed + 1);
      if (!line.empty() && line.back() == '\r') line.pop_back();
      control(line);
    }
  });

  say("ready " + device.path());
  loop.run();
  stdinWatch.reset();
  device.unplug();
  say("unplugged");
  return 0;
}
