/*
 * Takes the place of a real device link under a driver: text handed to write is kept in writes,
 * and read serves the bytes a test queued in incoming beforehand. Writes and baud rates are
 * recorded under one lock, which writeCount takes as well. Apart from getPid, which reports
 * productId, the other overrides do nothing.
 */
#pragma once
// A transport that records what drivers write and lets a test set what reads return.
#include <deque>
#include <mutex>
#include <string>
#include <vector>

#include "MALTransportManager.h"

class FakeTransport : public MALTransportManager {
 public:
  void start(const matchTable*) override {}
  void stop() override {}
  int write(uint32_t, const uint8_t* bytes, int length) override {
    std::lock_guard<std::mutex> guard(lock);
    writes.emplace_back(reinterpret_cast<const char*>(bytes), static_cast<size_t>(length));
    return writeResult;
  }
  int writeMsg(uint32_t, int, const uint8_t*, int) override { return 0; }
  // One call serves bytes from the front string only, so queued chunks stay separate reads. With
  // "hello" queued and a length of 3, the first call returns 3 and leaves "lo"; the next returns 2
  // and drops the emptied string.
  int read(uint32_t, uint8_t* buffer, int length) override {
    if (incoming.empty()) return 0;
    std::string& front = incoming.front();
    int count = std::min<int>(length, static_cast<int>(front.size()));
    std::copy(front.begin(), front.begin() + count, buffer);
    front.erase(0, static_cast<size_t>(count));
    if (front.empty()) incoming.pop_front();
    return count;
  }
  int readMsg(uint32_t, int*, uint8_t*, int*) override { return 0; }
  int getDriverVersion(char*, int) override { return 0; }
  int startFirmwareUpdate(uint32_t, const uint8_t*, int) override { return 0; }
  int startIsoUpdate(uint32_t, const uint8_t*, int) override { return 0; }
  int setBaudRate(uint32_t, int baudRate) override {
    std::lock_guard<std::mutex> guard(lock);
    baudRates.push_back(baudRate);
    return 0;
  }
  uint16_t getPid(uint32_t) override { return productId; }

  size_t writeCount() {
    std::lock_guard<std::mutex> guard(lock);
    return writes.size();
  }

  std::mutex lock;
  std::vector<std::string> writes;
  std::deque<std::string> incoming;
  int writeResult = 0;
  std::vector<int> baudRates;  // every setBaudRate, in order
  uint16_t productId = 0xFFFF;
};
