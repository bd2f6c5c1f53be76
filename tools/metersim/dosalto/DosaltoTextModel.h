#pragma once
// A simulated insulin-calculator meter behind the HID report layer: its model answers through
// the "$" command layer.
#include "DosaltoCommandLayer.h"
#include "MeterTextModel.h"

class DosaltoTextModel : public MeterTextModel {
 public:
  explicit DosaltoTextModel(DosaltoMeterModel model) : model_(std::move(model)), layer_(model_) {}

  std::optional<std::string> onLine(const std::string& line) override { return layer_.onLine(line); }
  std::optional<std::string> onQuiet() override { return layer_.onQuiet(); }
  bool unplugsOn(const std::string& line) override { return layer_.unplugsOn(line); }

  DosaltoMeterModel& model() { return model_; }
  DosaltoCommandLayer& layer() { return layer_; }

 private:
  DosaltoMeterModel model_;
  DosaltoCommandLayer layer_;
};
