#pragma once
// ICU formatters take tens of microseconds to make and a report writes hundreds of numbers and
// dates: each thread keeps the one it made for the default locale until that locale changes.
#include <unicode/locid.h>

#include <memory>
#include <string>

// The object `make(locale)` made for the current default locale (a std::unique_ptr<T>, null when
// ICU cannot make one), made again when the locale or `variant` (what else `make` depends on,
// such as a pattern) changes. Each `Make` type keeps its own object per thread.
template <typename T, typename Make>
const T* keptForDefaultLocale(Make make, const std::string& variant = {}) {
  thread_local std::string locale, madeFor;
  thread_local std::unique_ptr<T> kept;
  const icu::Locale& current = icu::Locale::getDefault();
  if (!kept || locale != current.getName() || madeFor != variant) {
    kept = make(current);
    locale = current.getName();
    madeFor = variant;
  }
  return kept.get();
}
