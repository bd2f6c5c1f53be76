#pragma once
// The step bar of a guided set-up: a light grey band cut into one segment per step by chevrons,
// the current step's segment filled light green and its caption in bold green. The band is
// drawn at 778 x 34 whatever the panel's size; only the captions follow the frame.
#include <memory>
#include <string>
#include <vector>

#include "Label.h"
#include "View.h"

class GuidedStepPanel : public kit::View {
 public:
  struct Style {
    std::vector<int> captionIds;
    kit::Color captionColor;
    bool roundedBackground = false;  // the background rounded (radius 5) or square
    bool meterStrip = false;         // a 1-point grey strip at the band's right end
  };

  int currentStep() const { return currentStep_; }
  const std::vector<std::shared_ptr<kit::Label>>& captions() const { return captions_; }
  void draw(kit::Graphics& g, const kit::Rect& dirty) override;

  // The band's drawing area.
  static constexpr double kBandWidth = 778, kBandHeight = 34;

 protected:
  // `captionFrames`: one frame per step; `captionTexts`: the texts shown.
  GuidedStepPanel(const kit::Rect& frame, int currentStep, Style style, const std::vector<kit::Rect>& captionFrames,
                  const std::vector<std::string>& captionTexts);
  const Style& style() const { return style_; }

 private:
  void drawBand(cairo_t* cr) const;

  int currentStep_;
  Style style_;
  std::vector<std::shared_ptr<kit::Label>> captions_;
};
