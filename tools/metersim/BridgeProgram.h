#pragma once
// metersim as a USB-serial bridge with a serial meter behind it:
//
//   metersim --bridge-pid 0x3410|0x3420 [--bus DIR] [--name NAME] [--vid N] [--location N]
//            [--boot] [--model NAME] [--scenario FILE]
//
// NAME of --model is one of the serial meter models (SerialMeterModels.h; "echo" by default),
// made from the scenario FILE when one is given. --boot brings the chip up in its boot mode: it
// takes the firmware download and comes back running it when the host re-enumerates it.
// Control lines on standard input: "plug", "unplug", "dump" (the meter's model as one line
// "model <json>", then "model end"), "status", "quit". What happens is written to standard
// output one line each ("ready PATH", "uart 9600", "lost 6 at 19200", "firmware N bytes",
// "reenumerating", "unplugged").

#include <cstdio>

// The bridge's command line, for a usage message or the help.
void printBridgeUsage(FILE* out);
// True when the command line asks for a bridge (it has --bridge-pid).
bool isBridgeCommandLine(int argc, char** argv);
int runBridgeProgram(int argc, char** argv);
