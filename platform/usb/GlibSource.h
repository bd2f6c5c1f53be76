#pragma once
// Small owners of GLib sources: a file-descriptor watch, an idle call and a one-shot timer, all
// attached to a given main context and removed when the owner goes.
#include <functional>
#include <glib.h>

namespace vantrel::usb {

class GlibFdWatch {
 public:
  // Calls `onReady` on `context` whenever `fd` is readable (or hung up).
  GlibFdWatch(GMainContext* context, int fd, std::function<void()> onReady);
  ~GlibFdWatch();
  GlibFdWatch(const GlibFdWatch&) = delete;
  GlibFdWatch& operator=(const GlibFdWatch&) = delete;

 private:
  static gboolean dispatch(gint fd, GIOCondition condition, gpointer self);
  GSource* source_;
  std::function<void()> onReady_;
};

class GlibIdleCall {
 public:
  // Calls `work` once on `context` when asked with schedule(); scheduling again before it ran
  // has no further effect.
  GlibIdleCall(GMainContext* context, std::function<void()> work);
  ~GlibIdleCall();
  GlibIdleCall(const GlibIdleCall&) = delete;
  GlibIdleCall& operator=(const GlibIdleCall&) = delete;
  void schedule();

 private:
  static gboolean dispatch(gpointer self);
  GMainContext* context_;
  GSource* source_ = nullptr;
  std::function<void()> work_;
};

class GlibTimeout {
 public:
  // Calls `work` once on `context` after `ms` milliseconds, unless the owner goes first.
  GlibTimeout(GMainContext* context, unsigned ms, std::function<void()> work);
  ~GlibTimeout();
  GlibTimeout(const GlibTimeout&) = delete;
  GlibTimeout& operator=(const GlibTimeout&) = delete;

 private:
  static gboolean dispatch(gpointer self);
  GSource* source_;
  std::function<void()> work_;
};

}  // namespace vantrel::usb
