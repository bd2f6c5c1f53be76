#pragma once
// The bridge chip's UART: its baud-rate divisors, the configuration block of the "set UART
// configuration" vendor request, and the vendor requests themselves.
#include <array>
#include <cstddef>
#include <cstdint>

struct brTableEntry {
  int baud;
  uint16_t divisor;
};
// Every supported rate; the row with baud -1 ends the table.
extern const brTableEntry brTable3410[];

// The divisor for `baud`, or 0 when the chip does not support the rate.
uint16_t BaudRateToDivisor(int baud);

// The UART configuration as kept by a session; toBytes() gives the 10-byte block the chip
// takes, with the two 16-bit fields big-endian.
struct uartConfig {
  uint16_t wBaudRate;  // the divisor
  uint16_t wFlags;
  uint8_t bDataBits;
  uint8_t bParity;
  uint8_t bStopBits;
  char cXon;
  char cXoff;
  uint8_t bUartMode;

  static constexpr size_t kBlockSize = 10;
  std::array<uint8_t, kBlockSize> toBytes() const;
};

// Eight data bits, no parity, one stop bit; XON/XOFF characters; RS-232 mode.
constexpr uint16_t kUartFlags = 0x6000;
constexpr uint8_t kUartDataBits8 = 3;
constexpr uint8_t kUartParityNone = 0;
constexpr uint8_t kUartStopBits1 = 0;
constexpr char kUartXon = 17;
constexpr char kUartXoff = 19;
constexpr uint8_t kUartModeRs232 = 0;

// Vendor requests on the chip's default pipe; wIndex kUartPort addresses its UART.
constexpr uint8_t kVendorWrite = 0x40;
constexpr uint8_t kVendorRead = 0xC0;
constexpr uint16_t kUartPort = 3;
enum : uint8_t {
  kReqSetUartConfig = 5,
  kReqOpenPort = 6,
  kReqClosePort = 7,
  kReqStartPort = 8,
  kReqPurgePort = 11,
};
constexpr uint16_t kOpenPortValue = 0x89;
constexpr uint16_t kPurgeInput = 0x80;
constexpr uint16_t kPurgeOutput = 0;

// Pipes of a chip running its firmware, and of one in boot mode.
constexpr uint8_t kPipeDataIn = 1;
constexpr uint8_t kPipeDataOut = 2;
constexpr uint8_t kPipeStatusIn = 3;
constexpr uint8_t kPipeFirmwareOut = 1;
