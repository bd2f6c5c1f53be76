#include "stValidate.h"

#include <cstring>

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
  if (path) std::strncpy(m_szFirmwareFilePath, path, sizeof m_szFirmwareFilePath - 1);
}
