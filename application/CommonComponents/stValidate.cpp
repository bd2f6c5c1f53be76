/*
 * Gives the status fields their idle values and moves most of them through a keyed archive.
 * Encoder and decoder must agree on each key and its kind of value.
 */
#include "stValidate.h"

#include <algorithm>
#include <cstring>
#include <optional>

#include "ArraySerialize.h"
#include "KeyedArchiver.h"
#include "KeyedUnarchiver.h"

void stValidate::init() {
  m_eFlag = kDevFlagIdle;
  m_iValidate = 0;
  m_nIsDeviceConnected = 0;
  m_bUpdateFirmware = kFirmwareUpdateNone;
  m_nUpdationPercent = 0;
  m_bUpdateFirmwareStatus = 0;
  m_bPXUShutDown = 0;
  m_bDevicePlugged = 0;
  std::memset(m_szFirmwareFilePath, 0, sizeof m_szFirmwareFilePath);
}

void stValidate::setFirmwareFilePath(const char* path) {
  std::memset(m_szFirmwareFilePath, 0, sizeof m_szFirmwareFilePath);
  // Copies at most 1023 bytes, so the last byte keeps the 0 set above. A null path leaves the
  // field empty.
  if (path) std::strncpy(m_szFirmwareFilePath, path, sizeof m_szFirmwareFilePath - 1);
}

void stValidate::encodeWithCoder(KeyedArchiver& coder) const {
  coder.encodeInt32(m_iValidate, "iValidate");
  coder.encodeInt32(m_nIsDeviceConnected, "isDeviceConnected");
  coder.encodeInt32(m_nUpdationPercent, "updationPercent");
  // Only zero or nonzero is stored: a value of 3 goes in as true and decodes as 1.
  coder.encodeBool(m_bUpdateFirmware != 0, "updateFirmware");
  coder.encodeBool(m_bUpdateFirmwareStatus != 0, "updateFirmwareStatus");
  coder.encodeData(ArraySerialize::over(m_szFirmwareFilePath).encode(), "firmwareFilePath");
}

void stValidate::initWithCoder(const KeyedUnarchiver& coder) {
  // This 0 is none of the kDevFlag values, whereas init() sets kDevFlagIdle.
  m_eFlag = 0;
  m_bPXUShutDown = 0;
  m_bDevicePlugged = 0;
  m_bSetDefaultNotes = 0;
  m_iValidate = coder.decodeInt32("iValidate");
  m_nIsDeviceConnected = coder.decodeInt32("isDeviceConnected");
  m_nUpdationPercent = coder.decodeInt32("updationPercent");
  m_bUpdateFirmware = coder.decodeBool("updateFirmware") ? 1 : 0;
  m_bUpdateFirmwareStatus = coder.decodeBool("updateFirmwareStatus") ? 1 : 0;
  std::memset(m_szFirmwareFilePath, 0, sizeof m_szFirmwareFilePath);
  if (const std::optional<std::string> bytes = coder.decodeData("firmwareFilePath")) {
    const std::optional<ArraySerialize> path = ArraySerialize::decode(*bytes);
    // A missing key, undecodable bytes or elements wider than one byte leave the path empty.
    if (path && path->elementSize() == 1 && path->getCharArray()) {
      const size_t count = std::min<size_t>(static_cast<size_t>(path->count()), sizeof m_szFirmwareFilePath - 1);
      std::memcpy(m_szFirmwareFilePath, path->getCharArray(), count);
    }
  }
}
