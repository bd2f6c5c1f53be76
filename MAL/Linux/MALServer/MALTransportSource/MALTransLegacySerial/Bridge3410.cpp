/*
 * Looks up UART divisors by exact baud rate and lays out the port settings as a fixed-size byte
 * block.
 */
#include "Bridge3410.h"

// The -1 row ends the search, so it must stay last.
const brTableEntry brTable3410[] = {
    {50, 18446},  {75, 12308},    {135, 6864},   {150, 6154},   {110, 8392},   {300, 3077},
    {600, 1538},  {1200, 769},    {1800, 512},   {2000, 462},   {2400, 385},   {3600, 256},
    {4800, 192},  {7200, 128},    {9600, 96},    {19200, 48},   {38400, 24},   {57600, 16},
    {115200, 8},  {230400, 4},    {460800, 2},   {921600, 1},   {-1, 0},
};

uint16_t BaudRateToDivisor(int baud) {
  for (const brTableEntry* row = brTable3410; row->baud != -1; ++row) {
    if (row->baud == baud) return row->divisor;
  }
  // No real row holds 0, so it marks an unlisted rate.
  return 0;
}

std::array<uint8_t, uartConfig::kBlockSize> uartConfig::toBytes() const {
  // High byte first whatever the host's byte order: wBaudRate 96 gives 0x00, 0x60.
  return {static_cast<uint8_t>(wBaudRate >> 8), static_cast<uint8_t>(wBaudRate),
          static_cast<uint8_t>(wFlags >> 8),    static_cast<uint8_t>(wFlags),
          bDataBits,                            bParity,
          bStopBits,                            static_cast<uint8_t>(cXon),
          static_cast<uint8_t>(cXoff),          bUartMode};
}
