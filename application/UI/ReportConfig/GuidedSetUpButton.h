#pragma once
// The way into the guided report set-up: a button that opens its first step (the patient's name).
// The report screens that offer the set-up place one where the user looks for it.
#include <memory>

#include "CustomButton.h"

std::shared_ptr<CustomButton> makeGuidedSetUpButton(const kit::Rect& frame);
