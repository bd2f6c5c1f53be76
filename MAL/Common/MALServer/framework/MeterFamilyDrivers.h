#pragma once
// The live drivers of one meter family, so that the family finds its own among every driver of
// the server. A driver enters in its constructor and leaves in its destructor (on the run loop).
#include <algorithm>
#include <cstdint>
#include <vector>

class MALTransportManager;

template <typename Driver>
class MeterFamilyDrivers {
 public:
  void add(Driver* driver) { drivers_.push_back(driver); }
  void remove(Driver* driver) { drivers_.erase(std::remove(drivers_.begin(), drivers_.end(), driver), drivers_.end()); }
  bool empty() const { return drivers_.empty(); }
  // The one that came last (a family's stop takes them from the back).
  Driver* back() const { return drivers_.back(); }

  // The driver of device `transportID` on `transport`, or null.
  Driver* find(const MALTransportManager* transport, uint32_t transportID) const {
    for (Driver* driver : drivers_) {
      if (driver->transport == transport && driver->transportID == transportID) return driver;
    }
    return nullptr;
  }
  // The driver whose meterID a timer carries, or null once it is gone.
  Driver* findMeter(uint32_t meterID) const {
    for (Driver* driver : drivers_) {
      if (driver->meterID == meterID) return driver;
    }
    return nullptr;
  }

 private:
  std::vector<Driver*> drivers_;
};
