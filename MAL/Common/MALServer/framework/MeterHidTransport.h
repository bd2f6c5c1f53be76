#pragma once
// The HID transport of a meter family: made and started once with the family's product ids (of
// the meters' vendor) and usage page, stopped and freed at the family's stop.
#include <cstdint>

#include "MALTransportManager.h"

class MALTransSerialHid;

class MeterHidTransport {
 public:
  // The family's event handler: (device id, event, value 1, value 2).
  using Handler = int (*)(uint32_t transportID, eventCode code, uint32_t value1, uint32_t value2);

  // Nothing when the transport runs already.
  void start(const uint16_t (&productIds)[2], uint16_t usagePage, Handler handler);
  void stop();
  MALTransSerialHid* get() const { return transport_; }

 private:
  MALTransSerialHid* transport_ = nullptr;
  matchTable table_{};  // the transport keeps a pointer to it
};
