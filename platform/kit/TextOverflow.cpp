/*
 * Holds the reporter and the view being drawn, both per thread, so drawing on one thread never
 * reports to another's reporter.
 */
#include "TextOverflow.h"

namespace kit {
namespace {
thread_local TextOverflow::Reporter currentReporter;
thread_local const View* currentView = nullptr;
}  // namespace

void TextOverflow::setReporter(Reporter reporter) { currentReporter = std::move(reporter); }

bool TextOverflow::reporting() { return static_cast<bool>(currentReporter); }

void TextOverflow::report(const TextOverflowReport& report) {
  if (currentReporter) currentReporter(report);
}

// Remembers the view set before, so nested Drawing objects must end in reverse order.
TextOverflow::Drawing::Drawing(const View* view) : previous_(currentView) { currentView = view; }

TextOverflow::Drawing::~Drawing() { currentView = previous_; }

const View* TextOverflow::drawingView() { return currentView; }

}  // namespace kit
