#pragma once
// The owner of a patient name panel: creates it, places it in a host view and takes it out.
#include <memory>

#include "NameModule.h"

class NameModuleController {
 public:
  NameModuleController(const kit::Rect& frame, bool largeMode)
      : nameModule_(std::make_shared<NameModule>(frame, largeMode)) {}
  ~NameModuleController() {
    if (nameModule_) nameModule_->setNameModuleController(nullptr);
  }

  NameModule& nameModule() const { return *nameModule_; }
  std::shared_ptr<NameModule> nameModulePointer() const { return nameModule_; }
  void addSubviewInSuperview(kit::View& superview) {
    nameModule_->setNameModuleController(this);
    superview.addSubview(nameModule_);
  }
  static void removeSubviewFromSuperview(kit::View& view) { view.removeFromSuperview(); }

 private:
  std::shared_ptr<NameModule> nameModule_;
};
