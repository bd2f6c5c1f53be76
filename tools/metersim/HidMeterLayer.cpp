/*
 * Plays the meter's side of a HID conversation. Each host report enters through onOutputReport and
 * goes by its command code to the text path, the update path or the switch of session commands.
 * faultFor picks what should go wrong and answer applies it while sending. Text gathers in
 * pendingText_ until a newline completes a line for the model, whose reply is cut into data
 * reports. Nothing can be sent before attached supplies the sink, and alive_ makes delayed answers
 * from an ended attachment fall away.
 */
#include "HidMeterLayer.h"

#include <cstdio>

#include "MALSerialHidMessage.h"

using vantrel::usb::HidReport;

namespace {
constexpr uint32_t kSplitGapMs = 20;

// Spells out line ends so that a logged line stays on one output line.
std::string printable(const std::string& text) {
  std::string out;
  for (char c : text) {
    if (c == '\r') {
      out += "\\r";
    } else if (c == '\n') {
      out += "\\n";
    } else {
      out.push_back(c);
    }
  }
  return out;
}
}  // namespace

HidMeterLayer::HidMeterLayer(HidMeterSettings settings, std::unique_ptr<MeterTextModel> model, Scheduler scheduler)
    : settings_(std::move(settings)), model_(std::move(model)), schedule_(std::move(scheduler)) {}

// Drops alive_, so that a delayed answer still in the scheduler finds it gone and doesn't touch
// the destroyed object.
HidMeterLayer::~HidMeterLayer() { detached(); }

// Built from settings_ at each call, so a product id changed by a reboot shows in the next hello.
vantrel::usb::socketbus::Hello HidMeterLayer::hello() const {
  vantrel::usb::socketbus::Hello hello;
  hello.vendorId = settings_.vendorId;
  hello.productId = settings_.productId;
  hello.release = settings_.release;
  hello.usagePage = settings_.usagePage;
  hello.usage = 1;
  hello.location = settings_.location;
  hello.name = settings_.name;
  return hello;
}

// Starts a fresh session: the old flag turns false to cancel delayed answers, and the open state,
// credits and partial text are reset. Fault rules and the report and breach counters carry over.
void HidMeterLayer::attached(ReportSink sink, std::function<void()> unplug, std::function<void(uint32_t)> replug) {
  if (alive_) *alive_ = false;
  alive_ = std::make_shared<bool>(true);
  sink_ = std::move(sink);
  unplug_ = std::move(unplug);
  replug_ = std::move(replug);
  open_ = false;
  creditsLeft_ = 0;
  pendingText_.clear();
  notify("plugged");
}

void HidMeterLayer::detached() {
  if (alive_) *alive_ = false;
  alive_.reset();
  sink_ = nullptr;
  open_ = false;
}

// Byte 0 is the code, byte 1 the length and the payload starts at byte 2. A payload over
// kHidPayloadMax is cut, and unused bytes stay zero.
HidReport HidMeterLayer::make(uint8_t code, const std::string& payload) {
  HidReport report{};
  report[0] = code;
  size_t length = std::min<size_t>(payload.size(), kHidPayloadMax);
  report[1] = static_cast<uint8_t>(length);
  std::copy(payload.begin(), payload.begin() + static_cast<long>(length), report.begin() + 2);
  return report;
}

void HidMeterLayer::notify(const std::string& what) {
  if (observer_) observer_(what);
}

// Uses up skip and count as it goes, so it must be called once per event. The hook comes first,
// then the rules in the order added. A rule with skip 2 and count 1 passes two matching reports,
// hits the third and is erased; while it skips, a later rule may still match the same report.
HidMeterLayer::Answer HidMeterLayer::faultFor(const HidReport& report) {
  if (hook_) {
    HidFault fault = hook_(report);
    if (fault != HidFault::None) return {fault, 0};
  }
  // Only the low six bits hold the command, so 0x55 matches a rule for 0x15.
  uint8_t code = report[0] & 0x3F;
  for (auto it = faults_.begin(); it != faults_.end(); ++it) {
    if (it->hostCode != code || it->count <= 0) continue;
    if (it->skip > 0) {
      --it->skip;  // each rule counts the reports it lets pass on its own
      continue;
    }
    Answer answer{it->fault, it->delayMs};
    if (--it->count == 0) faults_.erase(it);
    return answer;
  }
  return {HidFault::None, 0};
}

// An empty batch sends nothing under any fault, not even an error reply.
void HidMeterLayer::answer(std::vector<HidReport> batch, Answer how) {
  if (!sink_ || batch.empty()) return;
  std::weak_ptr<bool> alive = alive_;
  auto later = [this, alive](uint32_t ms, std::vector<HidReport> reports) {
    schedule_(ms, [this, alive, reports]() {
      auto live = alive.lock();
      if (live && *live && sink_) sink_(reports);
    });
  };
  switch (how.fault) {
    case HidFault::NoAnswer:
      notify("fault: no answer");
      return;
    case HidFault::ErrorReply:
      notify("fault: error reply");
      sink_({make(kCmdRspError, std::string(1, '\x01'))});
      return;
    case HidFault::Late:
      notify("fault: late answer");
      later(how.delayMs, std::move(batch));
      return;
    case HidFault::Split:
      notify("fault: split answer");
      // Three reports go out after 0, 20 and 40 ms.
      for (size_t i = 0; i < batch.size(); ++i) later(static_cast<uint32_t>(i) * kSplitGapMs, {batch[i]});
      return;
    // Refuse also ends here: it has a meaning only for update commands, so other answers go out
    // unchanged.
    default:
      sink_(batch);
      return;
  }
}

// When this returns true the caller must stop without answering. The unplug is scheduled and not
// called directly, so it isn't run from here while the report is still being handled.
bool HidMeterLayer::unplugFault(Answer how) {
  if (how.fault != HidFault::Unplug) return false;
  notify("fault: unplug");
  if (unplug_) schedule_(0, unplug_);
  return true;
}

void HidMeterLayer::onOutputReport(const HidReport& report) {
  uint8_t code = report[0] & 0x3F;
  if (code == kCmdTextOut) {
    takeText(report);
    return;
  }
  if (HidMeterUpdate::handles(code)) {
    takeUpdate(report);
    return;
  }
  // Text and update reports have already left, since their paths call faultFor themselves; asking
  // here for them as well would use up rules twice.
  Answer how = faultFor(report);
  if (unplugFault(how)) return;
  switch (code) {
    case kCmdTakeOn:
      notify("take-on");
      return;
    case kCmdTakeOn2: {
      // Version payload: four bytes, the version text, and the mode as the last byte.
      std::string version(4, '\0');
      version[0] = 1;
      // Five bytes are kept free for the four leading ones and the mode, so make cannot cut off
      // the mode at the end.
      version += settings_.version.substr(0, kHidPayloadMax - 5);
      version.push_back(static_cast<char>(settings_.mode));
      answer({make(kCmdRspVersion, version), make(kCmdRspSerial, settings_.serialNumber)}, how);
      return;
    }
    case kCmdOpen:
      // The meter counts as open only when the host will get the real answer, even if late or in
      // pieces. After no answer or an error reply its state stays as it was.
      if (how.fault == HidFault::None || how.fault == HidFault::Late || how.fault == HidFault::Split) {
        open_ = true;
        creditsLeft_ = settings_.creditMax;
        notify("opened");
      }
      // The credit maximum gives the host credit but lets nothing out that it already holds;
      // the first grant does.
      answer({make(kCmdOpenRsp, std::string(1, static_cast<char>(settings_.channel))),
              make(kCmdRspCreditMax, std::string(1, static_cast<char>(settings_.creditMax))),
              make(kCmdRspCredit, std::string(1, static_cast<char>(settings_.creditMax)))},
             how);
      return;
    case kCmdClose:
      open_ = false;
      notify("closed");
      return;
    case kCmdReboot:
      notify("reboot");
      // Changed before the replug, so that the meter comes back under the new id.
      if (settings_.productId == kPidRebootA || settings_.productId == kPidRebootB) settings_.productId = 0x3450;
      if (replug_) schedule_(0, [this]() { replug_(500); });
      return;
    default:
      return;
  }
}

// Faults of text-out reports apply to the answer of each complete line.
void HidMeterLayer::takeCredit() {
  // A breach is counted and reported, but the report is still processed and the credit count never
  // drops below zero.
  if (creditsLeft_ <= 0) {
    breaches_++;
    notify("flow control breach");
  } else {
    creditsLeft_--;
  }
}

void HidMeterLayer::takeText(const HidReport& report) {
  takeCredit();
  textReports_++;
  // The length byte comes from the host; the limit keeps the copy within the payload.
  int length = std::min<int>(report[1], kHidPayloadMax);
  pendingText_.append(reinterpret_cast<const char*>(report.data() + 2), static_cast<size_t>(length));
  // Every report taken earns the host its credit back.
  creditsLeft_++;
  // Sent straight to the sink, so a text fault affects the reply but not this credit.
  if (sink_) sink_({make(kCmdRspCredit, std::string(1, '\x01'))});
  // One report can finish several lines or none: "ab\ncd" hands over "ab\n" and keeps "cd" for the
  // next report.
  for (size_t feed = pendingText_.find('\n'); feed != std::string::npos; feed = pendingText_.find('\n')) {
    std::string line = pendingText_.substr(0, feed + 1);
    pendingText_.erase(0, feed + 1);
    notify("text " + printable(line));
    Answer how = faultFor(report);
    // An injected fault wins; the model's own unplug is asked for only when there is none.
    if (how.fault == HidFault::None && model_->unplugsOn(line)) how = {HidFault::Unplug, 0};
    if (unplugFault(how)) return;
    if (auto reply = model_->onLine(line)) replyText(*reply, how);
  }
  // Timers aren't cancelled; each compares its number with the newest. With quietMs at 2000 and
  // reports at 0 and 1500 ms, the check at 2000 sees a newer generation and gives up, and the one
  // at 3500 calls onQuiet.
  uint64_t generation = ++textGeneration_;
  std::weak_ptr<bool> alive = alive_;
  schedule_(settings_.quietMs, [this, alive, generation]() {
    auto live = alive.lock();
    if (!live || !*live || generation != textGeneration_) return;
    if (auto reply = model_->onQuiet()) replyText(*reply, {HidFault::None, 0});
  });
}

// An image block, taken or refused, frees its report buffer: the host gets its credit back, as
// for text.
void HidMeterLayer::takeUpdate(const HidReport& report) {
  bool block = (report[0] & 0x3F) == kCmdImageBlock;
  if (block) takeCredit();
  Answer how = faultFor(report);
  if (unplugFault(how)) return;
  bool refuse = how.fault == HidFault::Refuse;
  std::vector<HidReport> replies = update_.take(report, refuse, [this](const std::string& what) { notify(what); });
  // The replies already carry the refusal, so they go out as they are.
  if (refuse) how = {HidFault::None, 0};
  // A block that was taken has no reply of its own, so this credit is its whole answer. In the
  // same batch it is also delayed by a Late fault; with NoAnswer the host doesn't get it back.
  if (block && how.fault != HidFault::NoAnswer) {
    creditsLeft_++;
    replies.push_back(make(kCmdRspCredit, std::string(1, '\x01')));
  }
  answer(std::move(replies), how);
}

void HidMeterLayer::replyText(const std::string& text, Answer how) {
  std::vector<HidReport> batch;
  // A text one byte longer than kHidPayloadMax makes two reports, the second with a single byte.
  // An empty text makes none.
  for (size_t at = 0; at < text.size(); at += kHidPayloadMax) batch.push_back(make(kCmdRspData, text.substr(at, kHidPayloadMax)));
  answer(std::move(batch), how);
}

void HidMeterLayer::sendText(const std::string& text) { replyText(text, {HidFault::None, 0}); }
