#pragma once
// The HID report layer of a simulated meter: it answers the take-on with its version and
// serial number, the open with its channel, credit maximum and a first grant, grants a credit for every
// text-out report it takes, hands complete text lines to its text model and sends the model's
// replies as data reports. Faults can be injected per host command code.
#include <deque>
#include <memory>
#include <string>

#include "HidMeterUpdate.h"
#include "MeterTextModel.h"
#include "SimHidDevice.h"

enum class HidFault {
  None,
  NoAnswer,    // the report is taken but not answered
  Split,       // the answer's reports go out one at a time, apart
  Late,        // the answer goes out after delayMs
  ErrorReply,  // an error report (0x30) in place of the answer
  Unplug,      // the meter leaves the bus instead of answering
  Refuse,      // an update command is turned down (a failure status or an error report)
};

struct HidFaultRule {
  uint8_t hostCode = 0;  // 0x01 open, 0x15 take-on, 0x21 text (per complete line) ...
  HidFault fault = HidFault::None;
  int count = 1;  // how many of the next such reports get the fault
  int skip = 0;   // how many such reports pass untouched first
  uint32_t delayMs = 0;
};

struct HidMeterSettings {
  uint16_t vendorId = 0;
  uint16_t productId = 0x3450;
  uint16_t release = 0x0100;
  uint16_t usagePage = 0xFFA7;
  uint32_t location = 0;  // 0: the host picks
  std::string name = "meter";
  std::string version = "1.02.03";
  std::string serialNumber = "DS0000001";
  uint8_t mode = 2;      // 1 boot loader, 2-4 normal
  uint8_t channel = 1;   // 1-3
  uint8_t creditMax = 8;
  // Silence after text that counts as the end of a command without an end of its own: long
  // enough that a loaded host (or this program, starved) pausing mid-command does not end it.
  uint32_t quietMs = 2000;
};

class HidMeterLayer : public SimHidDevice {
 public:
  // Runs `work` after `ms` on the device's loop.
  using Scheduler = std::function<void(uint32_t ms, std::function<void()> work)>;

  HidMeterLayer(HidMeterSettings settings, std::unique_ptr<MeterTextModel> model, Scheduler scheduler);
  ~HidMeterLayer() override;

  vantrel::usb::socketbus::Hello hello() const override;
  void attached(ReportSink sink, std::function<void()> unplug, std::function<void(uint32_t)> replug) override;
  void detached() override;
  void onOutputReport(const vantrel::usb::HidReport& report) override;

  void addFault(HidFaultRule rule) { faults_.push_back(rule); }
  // Decides the fault of each host report before the rules do (None: ask the rules).
  void setFaultHook(std::function<HidFault(const vantrel::usb::HidReport&)> hook) { hook_ = std::move(hook); }
  // Tells of every line the host sent and every state change, for the program's output.
  void setObserver(std::function<void(const std::string& what)> observer) { observer_ = std::move(observer); }
  // Sends text to the host as data reports without a request.
  void sendText(const std::string& text);

  bool isOpen() const { return open_; }
  int textReportsTaken() const { return textReports_; }
  // Text-out reports that arrived while the host had no credit left (a flow-control breach).
  int creditBreaches() const { return breaches_; }
  MeterTextModel& model() { return *model_; }
  // The update protocol's side of the meter and the bytes it took.
  HidMeterUpdate& update() { return update_; }

 private:
  struct Answer {
    HidFault fault;
    uint32_t delayMs;
  };
  Answer faultFor(const vantrel::usb::HidReport& report);
  // Sends `batch` as the answer to a report, as the fault says.
  void answer(std::vector<vantrel::usb::HidReport> batch, Answer how);
  void takeText(const vantrel::usb::HidReport& report);
  void takeUpdate(const vantrel::usb::HidReport& report);
  // A credit-bound report (text or image block) uses up one of the host's credits.
  void takeCredit();
  // True when the fault is an unplug, which is then carried out.
  bool unplugFault(Answer how);
  void replyText(const std::string& text, Answer how);
  void notify(const std::string& what);
  static vantrel::usb::HidReport make(uint8_t code, const std::string& payload);

  HidMeterSettings settings_;
  std::unique_ptr<MeterTextModel> model_;
  HidMeterUpdate update_;
  Scheduler schedule_;
  ReportSink sink_;
  std::function<void()> unplug_;
  std::function<void(uint32_t)> replug_;
  std::function<HidFault(const vantrel::usb::HidReport&)> hook_;
  std::function<void(const std::string&)> observer_;
  std::deque<HidFaultRule> faults_;
  std::string pendingText_;
  bool open_ = false;
  int creditsLeft_ = 0;
  int textReports_ = 0;
  int breaches_ = 0;
  uint64_t textGeneration_ = 0;
  std::shared_ptr<bool> alive_;  // false once detached: late work is dropped
};
