/*
 * Runs a simulated serial meter behind a simulated USB bridge, steered by lines on standard input.
 * The environment and the command line fill a BridgeOptions, the meter model made from it moves
 * into the bridge, and a socket device plugs that bridge into the bus folder. The program then
 * sits in the run loop, where control lines and the meter's own unplug are handled, until a signal
 * or "quit" stops it and the device is unplugged.
 */
#include "BridgeProgram.h"

#include <glib-unix.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>

#include "ControlInput.h"
#include "HidBus.h"
#include "MalRunLoop.h"
#include "SerialMeterModels.h"
#include "SimBridge.h"
#include "SocketBridgeDevice.h"
#include "ZentryMeterModel.h"

namespace {

struct BridgeOptions {
  std::string folder;
  std::string model = "echo";
  std::string scenario;
  SimBridgeSettings settings;
};

// The flush matters when standard output is a pipe: without it lines would wait in the buffer and
// a reading program would learn of events late.
void say(const std::string& line) {
  fprintf(stdout, "%s\n", line.c_str());
  fflush(stdout);
}

int usage(const std::string& why) {
  fprintf(stderr, "metersim: %s\n", why.c_str());
  printBridgeUsage(stderr);
  return 2;
}

// Base 0 accepts decimal, 0x hex and leading-zero octal, so 0x3410 and 13328 give the same value.
// Text left over after the number, as in "12ab", gives nullopt.
std::optional<unsigned long> number(const char* text) {
  if (text == nullptr || *text == '\0') return std::nullopt;
  char* end = nullptr;
  unsigned long value = strtoul(text, &end, 0);
  if (*end != '\0') return std::nullopt;
  return value;
}

// Returns 0 or the exit status from usage. The environment's folder and the default vendor id are
// set before the loop so that options can override them.
int parse(int argc, char** argv, BridgeOptions* options) {
  const char* bus = getenv("VANTREL_USB_BUS");
  options->folder = bus ? bus : "";
  options->settings.vendorId = vantrel::usb::meterVendorId();
  for (int i = 1; i < argc; ++i) {
    std::string option = argv[i];
    if (option == "--boot") {
      options->settings.bootMode = true;
      continue;
    }
    const char* value = i + 1 < argc ? argv[++i] : nullptr;
    if (value == nullptr) return usage("missing value after " + option);
    // Tried for every option with a value. Text options ignore the result; for a numeric option an
    // empty one fails its condition and ends in the usage branch.
    auto numeric = number(value);
    if (option == "--bus") {
      options->folder = value;
    } else if (option == "--name") {
      if (strchr(value, '/') != nullptr || value[0] == '.' || value[0] == '\0') return usage("bad --name");
      options->settings.name = value;
    } else if (option == "--model") {
      options->model = value;
    } else if (option == "--scenario") {
      options->scenario = value;
    } else if (option == "--bridge-pid" && numeric && (*numeric == 0x3410 || *numeric == 0x3420)) {
      options->settings.productId = static_cast<uint16_t>(*numeric);
    } else if (option == "--vid" && numeric && *numeric > 0 && *numeric <= 0xFFFF) {
      // The range is checked before the cast, which would otherwise cut 0x12345 down to 0x2345.
      options->settings.vendorId = static_cast<uint16_t>(*numeric);
    } else if (option == "--location" && numeric && *numeric <= 0xFFFFFFFF) {
      options->settings.location = static_cast<uint32_t>(*numeric);
    } else {
      return usage("bad value or unknown option " + option);
    }
  }
  if (options->folder.empty()) return usage("no bus folder: give --bus or set VANTREL_USB_BUS");
  return 0;
}

}  // namespace

void printBridgeUsage(FILE* out) {
  fprintf(out,
          "usage: metersim --bridge-pid 0x3410|0x3420 [--bus DIR] [--name NAME] [--vid N] [--location N]\n"
          "                [--boot] [--model NAME] [--scenario FILE]\n");
}

bool isBridgeCommandLine(int argc, char** argv) {
  for (int i = 1; i < argc; ++i) {
    if (strcmp(argv[i], "--bridge-pid") == 0) return true;
  }
  return false;
}

int runBridgeProgram(int argc, char** argv) {
  BridgeOptions options;
  if (int status = parse(argc, argv, &options); status != 0) return status;
  std::string error;
  std::unique_ptr<SerialMeterModel> meter = makeSerialMeterModel(options.model, options.scenario, error);
  if (!meter) {
    fprintf(stderr, "metersim: %s\n", error.c_str());
    return 1;
  }
  MalRunLoop& loop = MalRunLoop::main();
  SimBridge bridge(options.settings, std::move(meter));
  // Both observers are set before the first plug so that what happens during it is printed too.
  bridge.setObserver(say);
  SocketBridgeDevice device(options.folder, bridge);
  device.setObserver(say);
  if (!device.plug(&error)) {
    fprintf(stderr, "metersim: cannot plug in at %s: %s\n", device.path().c_str(), error.c_str());
    return 1;
  }
  // A meter that pulls itself off the line (its unplug fault) takes the bridge off the bus.
  if (auto* zentry = dynamic_cast<ZentryMeterModel*>(&bridge.meter())) {
    zentry->setUnplugHandler([&loop, &device]() {
      // The meter calls this handler from within its own work, so the unplug is posted to run from
      // the loop instead of inside that call.
      loop.post([&device]() {
        device.unplug();
        say("unplugged");
      });
    });
  }
  // The plus turns the lambda into the plain function pointer GLib takes, which is why the loop
  // comes in through data and not by capture.
  auto quit = +[](gpointer data) -> gboolean {
    static_cast<MalRunLoop*>(data)->stop();
    return G_SOURCE_REMOVE;
  };
  g_unix_signal_add(SIGTERM, quit, &loop);
  g_unix_signal_add(SIGINT, quit, &loop);

  // Declared after the device, the bridge and error, which its callback uses by reference, so it
  // is destroyed before them.
  ControlInput control(loop.context(), STDIN_FILENO, [&](const std::string& line) {
    if (line == "plug") {
      if (!device.plug(&error)) say("plug failed: " + error);
    } else if (line == "unplug") {
      device.unplug();
      say("unplugged");
    } else if (line == "dump") {
      std::string json = bridge.meter().dumpJson();
      // The dump must fit on one line. JSON strings cannot hold a raw newline, so this changes
      // only the layout.
      std::replace(json.begin(), json.end(), '\n', ' ');
      say("model " + json);
      say("model end");
    } else if (line == "status") {
      say("status uart " + std::to_string(bridge.uartBaud()) + " open " + (bridge.portOpen() ? "1" : "0") +
          " boot " + (bridge.bootMode() ? "1" : "0") + " to-meter " + std::to_string(bridge.bytesToMeter()) +
          " lost " + std::to_string(bridge.bytesLost()));
    } else if (line == "quit") {
      loop.stop();
    } else if (!line.empty()) {
      say("unknown control: " + line);
    }
  });

  say("ready " + device.path());
  loop.run();
  device.unplug();
  say("unplugged");
  return 0;
}
