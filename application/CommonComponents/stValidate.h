#pragma once
// Status of the last meter operation, shared by every form of the device data (live and backup).
// A plain record: no pointers and no virtual functions, so a whole object copies as bytes.
#include <cstdint>

// Values of m_eFlag.
enum : int32_t {
  kDevFlagWriteRequested = 2,  // a screen asked for a write, or the shell took a finished state over
  kDevFlagIdle = 4,            // idle, or a read is under way
  kDevFlagFinished = 8,        // the meter link finished an operation
};

// Values of m_bUpdateFirmware.
enum : int8_t {
  kFirmwareUpdateNone = 0,
  kFirmwareUpdateRequested = 1,
  kFirmwareUpdateRunning = 2,
  kFirmwareUpdateDone = 3,
  kFirmwareUpdateFailed = 4,
};

class KeyedArchiver;
class KeyedUnarchiver;

class stValidate {
 public:
  static constexpr int kFirmwarePathSize = 1024;

  int32_t m_eFlag;
  int32_t m_iValidate;
  int32_t m_nIsDeviceConnected;
  int8_t m_bUpdateFirmware;
  char m_szFirmwareFilePath[kFirmwarePathSize];
  int32_t m_nUpdationPercent;
  int8_t m_bUpdateFirmwareStatus;
  int8_t m_bPXUShutDown;
  int8_t m_bDevicePlugged;
  int8_t m_bSetDefaultNotes;

  // Status after creation: idle, nothing connected, no firmware update. m_bSetDefaultNotes is
  // left as it is.
  void init();

  // Keyed coding of the status fields ("iValidate", "isDeviceConnected", "updationPercent",
  // "updateFirmware", "updateFirmwareStatus", "firmwareFilePath"). m_eFlag, m_bPXUShutDown,
  // m_bDevicePlugged and m_bSetDefaultNotes are not coded; decoding sets them to 0.
  void encodeWithCoder(KeyedArchiver& coder) const;
  void initWithCoder(const KeyedUnarchiver& coder);

  // Stores `path` (cut to fit, always terminated) as the firmware image to send.
  void setFirmwareFilePath(const char* path);

 protected:
  stValidate() = default;
};
