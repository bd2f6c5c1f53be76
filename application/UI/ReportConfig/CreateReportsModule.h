#pragma once
// A module of the create-reports screen made by another part of the application (the glucose
// targets and auto-save editors): the view placed on the screen, the enable and edit flags the
// screen coordinates, the module's own check, and the copy of its entries into the report
// settings before reports are made.
#include <functional>
#include <memory>

#include "View.h"

class CreateReportsView;

class CreateReportsModule {
 public:
  virtual ~CreateReportsModule() = default;
  virtual kit::View& moduleView() = 0;
  virtual bool bEnableMode() const = 0;
  virtual void setBEnableMode(bool enable) = 0;
  virtual bool bEditMode() const = 0;
  // The entries are valid (a module may show why not).
  virtual bool isValidate() = 0;
  // The entries into the report settings.
  virtual void updateReportObject() = 0;
};

// The makers of the modules the create-reports screen places.
struct CreateReportsModuleMakers {
  using Maker = std::function<std::shared_ptr<CreateReportsModule>(const kit::Rect&, CreateReportsView&)>;
  Maker glucoseTargets;
  Maker autoSave;
};
