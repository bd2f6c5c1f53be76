// A Vantrel meter's answers through the driver: the reply check, the memory dump (as the first
// read and as a later one) and the clock poll answer.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "../../MAL/Common/MALServer/FakeTransport.h"
#include "LegacyVantrelDriver.h"
#include "MalClock.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  eprintfDebugLevel = 2;  // keep the fuzzer's output quiet
  // Timers never fire: the give-up of a meter only marks the driver.
  static bool once = [] {
    MalClock::setInstance(std::make_shared<MalVirtualClock>());
    return true;
  }();
  (void)once;
  std::string text(reinterpret_cast<const char*>(data), size);
  FakeTransport transport;
  LegacyVantrelDriver driver(1, &transport, nullptr);
  driver.OnVerifyRsp(text.data(), static_cast<int>(text.size()));
  LegacyVantrelDriver::isCksumGood(text.data(), static_cast<int>(text.size()));
  std::string reply = text.c_str();
  VantrelDate date;
  LegacyVantrelDriver::parseVantrelDate(reply.c_str(), &date);
  LegacyVantrelDriver::MemResponseHandler(&driver, reply.data(), true, nullptr);
  reply = text.c_str();
  LegacyVantrelDriver::MemResponseHandler(&driver, reply.data(), true, nullptr);
  reply = text.c_str();
  LegacyVantrelDriver::ColqResponseHandler(&driver, reply.data(), true, nullptr);
  return 0;
}
