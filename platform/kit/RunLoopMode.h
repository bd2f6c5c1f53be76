#pragma once
// Run-loop modes. The kit runs in exactly one mode at a time: the default mode normally, the
// modal-panel mode inside a modal loop or session, the event-tracking mode while a control
// follows the pressed mouse. A timer names the modes it may fire in (a bit set); a timer that
// comes due in another mode fires once as soon as the loop is back in one of its modes.
namespace kit {

enum RunLoopMode : unsigned {
  DefaultRunLoopMode = 1,
  ModalPanelRunLoopMode = 2,
  EventTrackingRunLoopMode = 4,
  CommonRunLoopModes = 7,
};

}  // namespace kit
