/*
 * Creates, starts and frees the one HID transport of a meter family; after a stop, a new start
 * makes a fresh transport and refills both table rows.
 */
#include "MeterHidTransport.h"

#include "HidBus.h"
#include "MALTransSerialHid.h"

void MeterHidTransport::start(const uint16_t (&productIds)[2], uint16_t usagePage, Handler handler) {
  if (transport_ != nullptr) return;
  transport_ = new MALTransSerialHid;
  transport_->setCallbacks(handler);
  table_ = matchTable{};
  uint16_t vendor = vantrel::usb::meterVendorId();
  for (int i = 0; i < 2; ++i) table_.rows[i] = {vendor, productIds[i], usagePage, 0};
  transport_->start(&table_);
}

void MeterHidTransport::stop() {
  if (transport_ == nullptr) return;
  transport_->stop();
  delete transport_;
  transport_ = nullptr;
}
