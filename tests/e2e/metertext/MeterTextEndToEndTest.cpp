// Texts beyond ASCII from the simulated meter to the application's data and back: devhubd
// (saving a MAL Binary file after every read), metersim playing a patient with a Finnish name,
// and the application's state object with its meter link adapter. The application keeps UTF-8,
// the meter and the records Windows-1252; a character that Windows-1252 lacks is replaced
// visibly by the application's conversion and never reaches the meter as other characters.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <string>
#include <thread>

#include "DevhubdServer.h"
#include "DeviceDataMutex.h"
#include "DosaltoScenario.h"
#include "DosaltoSimMeter.h"
#include "Eventually.h"
#include "GlobalVariableClass.h"
#include "OQMALClient.h"
#include "malprocessbinfile.h"
#include "stDeviceObject.h"

namespace {

using vantrel_test::DevhubdServer;
using vantrel_test::DosaltoSimMeter;

const std::string kSerial = "DOS0000000358";
const std::string kMakinen = "M\xC3\xA4kinen";                          // Mäkinen
const std::string kCafe = "Caf\xC3\xA9";                                // Café
const std::string kUbung = "\xC3\x9C" "bung";                          // Übung
const std::string kJaaskelainen = "J\xC3\xA4\xC3\xA4skel\xC3\xA4inen";  // Jääskeläinen
const std::string kLukasz = "\xC5\x81ukasz";                           // Łukasz: Ł is not in Windows-1252

// Aino Mäkinen's meter: the note "Café" first in the tag order, the reminder text "Übung".
DosaltoMeterModel ainosMeter() {
  DosaltoMeterModel m;
  m.serialNumber = kSerial;
  m.firstName = "Aino", m.lastName = kMakinen, m.middleName = "", m.patientId = "FI-358";
  m.languages = {{0, 1}};
  m.reminderTexts[0] = {0, kUbung};
  m.reminders[0] = {1, 1, 1, 7, 30};
  m.reminderOrder = {1};
  m.tagTable = 1, m.tagOrder = {1};
  m.tagTables[1].tags[0] = {1, kCafe};
  m.results.push_back({0, 1, 3, 10, 26, 7, 5, 1, {"0", "0", "3", "1", "0", "112", "1", "1"}});
  return m;
}

std::string fileBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::string fieldBytes(const char* field, size_t width) { return std::string(field, strnlen(field, width)); }
#define BYTES_OF(field) fieldBytes(field, sizeof(field))

class MeterTextEndToEnd : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string bus = server_.root() + "/usb-bus";
    ASSERT_EQ(0, mkdir(bus.c_str(), 0700));
    setenv("VANTREL_USB_BUS", bus.c_str(), 1);
    // -d: the server writes a MAL Binary file of every meter it read.
    ASSERT_TRUE(server_.start({"-p", std::to_string(DevhubdServer::freePort()), "-d"})) << server_.log();
    std::string scenario = server_.root() + "/aino.json";
    ASSERT_TRUE(vantrel_test::writeDosaltoScenario(scenario, ainosMeter()));
    ASSERT_TRUE(sim_.start(bus, "meter1", scenario)) << sim_.output();
    // The application finds the server through the prefs devhubd wrote in its root.
    setenv("VANTREL_ROOT", server_.root().c_str(), 1);
    state_ = std::make_unique<GlobalVariableClass>();
    device_ = state_->readMeterData();
    ASSERT_TRUE(waitForRead()) << server_.log();
  }

  void TearDown() override {
    state_.reset();  // ends the meter link before the server goes
    EXPECT_EQ(0, sim_.quit()) << sim_.output();
    EXPECT_TRUE(server_.running()) << server_.log();
    if (server_.running()) {
      EXPECT_EQ(0, server_.stop()) << server_.log();
    }
    unsetenv("VANTREL_ROOT");
    unsetenv("VANTREL_USB_BUS");
  }

  // Waits (at most 60 s) until `done` holds for the application's private device data.
  bool waitUntil(const std::function<bool(stDeviceObject&)>& done) {
    auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    for (;;) {
      {
        std::lock_guard<DeviceDataMutex> guard(DeviceDataMutex::shared());
        if (done(*device_)) return true;
      }
      if (std::chrono::steady_clock::now() > end) return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
  }

  bool waitForRead() {
    return waitUntil([](stDeviceObject& d) { return d.m_nIsDeviceConnected == 1 && d.m_eFlag == kDevFlagFinished; });
  }

  // Sends the profile as the editors do: the staged texts, one command, sent now. The command's
  // result (0 written).
  int writeProfile(const std::function<void(stDeviceObject&)>& edit) {
    {
      std::lock_guard<DeviceDataMutex> guard(DeviceDataMutex::shared());
      edit(*device_);
      device_->nNumberOfCommands = 1;
      device_->nErrorValuesAgainstEachCommand[0] = 1;
      device_->m_eFlag = kDevFlagWriteRequested;
      state_->writeMeterProfile(true);
    }
    OQMALClient* adapter = state_->malClient();
    bool done = waitUntil([adapter](stDeviceObject& d) { return d.m_eFlag == kDevFlagFinished && !adapter->writePending(); });
    EXPECT_TRUE(done) << server_.log();
    std::lock_guard<DeviceDataMutex> guard(DeviceDataMutex::shared());
    return device_->nErrorValuesAgainstEachCommand[0];
  }

  // Takes the meter off the bus and back, so that the application reads the meter itself again.
  void readTheMeterAgain() {
    sim_.control("unplug");
    ASSERT_TRUE(waitUntil([](stDeviceObject& d) {
      if (d.m_nIsDeviceConnected != 0) return false;
      d.m_eFlag = kDevFlagWriteRequested;  // the shell takes the detach over
      return true;
    })) << server_.log();
    sim_.control("plug");
    ASSERT_TRUE(waitForRead()) << server_.log();
  }

  DosaltoMeterModel meterNow() {
    DosaltoMeterModel model;
    std::string error;
    EXPECT_TRUE(sim_.model(model, error)) << error;
    return model;
  }

  std::string malFile(const std::string& suffix) { return server_.path(kMalBinFolder + kSerial + suffix); }
  // The MAL Binary file of a read, once the server has written it (off its loop, soon after the
  // read); null when it never came.
  MeterCollection* savedRead(const std::string& suffix) {
    struct stat st {};
    if (!vantrel_test::eventually([&] { return stat(malFile(suffix).c_str(), &st) == 0; })) return nullptr;
    return getBinFile(malFile(suffix).c_str());
  }

  DevhubdServer server_;
  DosaltoSimMeter sim_;
  std::unique_ptr<GlobalVariableClass> state_;
  stDeviceObject* device_ = nullptr;
};

TEST_F(MeterTextEndToEnd, ReadGivesTheApplicationUtf8AndTheMalFileHoldsWindows1252) {
  {
    std::lock_guard<DeviceDataMutex> guard(DeviceDataMutex::shared());
    const stDeviceObject& d = *device_;
    EXPECT_EQ(GlobalVariableClass::convertCharToString(d.sz_FirstName_$ptname), "Aino");
    EXPECT_EQ(GlobalVariableClass::convertCharToString(d.sz_SecondName_$ptname), kMakinen);
    EXPECT_EQ(GlobalVariableClass::convertCharToString(d.szNotes[0]), kCafe) << "the first note of the tag order";
    EXPECT_EQ(GlobalVariableClass::convertCharToString(d.szGetAllNotes_$gettags[0][0]), kCafe);
    EXPECT_EQ(GlobalVariableClass::convertCharToString(d.sz_str_$rmndrstr[0]), kUbung);
    // The device data keep the meter's bytes, one a character.
    EXPECT_EQ(BYTES_OF(d.sz_SecondName_$ptname), "M\xE4kinen");
  }

  // The MAL Binary file of the read: the records' Windows-1252 bytes, and no UTF-8 of them.
  MeterCollection* saved = savedRead(".mal");
  ASSERT_NE(saved, nullptr) << server_.log();
  ASSERT_NE(saved->meterSecond, nullptr);
  EXPECT_EQ(BYTES_OF(saved->meterSecond->firstName), "Aino");
  EXPECT_EQ(BYTES_OF(saved->meterSecond->lastName), "M\xE4kinen");
  EXPECT_EQ(BYTES_OF(saved->meterSecond->reminderStrings[0]), "\xDC" "bung");
  ASSERT_GE(saved->meterTop->tagCount, 1);
  EXPECT_EQ(BYTES_OF(saved->tags[0].text), "Caf\xE9");
  ASSERT_GE(saved->meterTop->reminderCount, 1);
  EXPECT_EQ(BYTES_OF(saved->reminders[0].text), "\xDC" "bung");
  freeMeterCollection(saved);
  std::string raw = fileBytes(malFile(".mal"));
  for (const std::string& utf8 : {kMakinen, kCafe, kUbung}) {
    EXPECT_EQ(raw.find(utf8), std::string::npos) << utf8 << " must not be stored as UTF-8";
  }
}

TEST_F(MeterTextEndToEnd, WrittenNamesReachTheMeterAndComeBackOnTheNextRead) {
  // "Jääskeläinen" through the application's conversion: the meter holds it, as its dump shows.
  ASSERT_EQ(0, writeProfile([](stDeviceObject& d) {
              EXPECT_TRUE(GlobalVariableClass::storeMeterText(d.sz_SecondName_$ptname, sizeof d.sz_SecondName_$ptname,
                                                              kJaaskelainen));
            }));
  DosaltoMeterModel held = meterNow();
  EXPECT_EQ(held.lastName, kJaaskelainen);
  EXPECT_EQ(held.firstName, "Aino") << "only the changed name moved";

  readTheMeterAgain();
  {
    std::lock_guard<DeviceDataMutex> guard(DeviceDataMutex::shared());
    EXPECT_EQ(GlobalVariableClass::convertCharToString(device_->sz_SecondName_$ptname), kJaaskelainen);
    EXPECT_EQ(GlobalVariableClass::convertCharToString(device_->sz_FirstName_$ptname), "Aino");
  }
  MeterCollection* saved = savedRead(".1.mal");  // the second read's file
  ASSERT_NE(saved, nullptr) << server_.log();
  EXPECT_EQ(BYTES_OF(saved->meterSecond->lastName), "J\xE4\xE4skel\xE4inen");
  freeMeterCollection(saved);

  // "Łukasz": the application's conversion replaces what Windows-1252 lacks with a visible '?'
  // and says the text was not held exactly; the meter gets and gives back "?ukasz".
  ASSERT_EQ(0, writeProfile([](stDeviceObject& d) {
              EXPECT_FALSE(GlobalVariableClass::storeMeterText(d.sz_FirstName_$ptname, sizeof d.sz_FirstName_$ptname,
                                                               kLukasz));
            }));
  EXPECT_EQ(meterNow().firstName, "?ukasz");
  readTheMeterAgain();
  {
    std::lock_guard<DeviceDataMutex> guard(DeviceDataMutex::shared());
    EXPECT_EQ(GlobalVariableClass::convertCharToString(device_->sz_FirstName_$ptname), "?ukasz");
  }

  // A writer that skipped the conversion would send UTF-8 bytes; the meter holds no such text
  // (0x81 is no Windows-1252 character): the write fails and the meter keeps its name.
  EXPECT_EQ(-1, writeProfile([](stDeviceObject& d) {
              memset(d.sz_FirstName_$ptname, 0, sizeof d.sz_FirstName_$ptname);
              memcpy(d.sz_FirstName_$ptname, kLukasz.data(), kLukasz.size());
            }));
  EXPECT_EQ(meterNow().firstName, "?ukasz");
}

}  // namespace
