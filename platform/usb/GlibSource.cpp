/*
 * Ties GLib sources to C++ objects: destroying the object detaches its source, so no callback
 * arrives for it later. A file descriptor watch keeps firing, a timeout fires once, and an idle
 * call can be scheduled again after each run.
 */
#include "GlibSource.h"

#include <glib-unix.h>

namespace vantrel::usb {

// Hang-up and error also wake the callback, so it must be ready for a descriptor with no data.
GlibFdWatch::GlibFdWatch(GMainContext* context, int fd, std::function<void()> onReady)
    : source_(g_unix_fd_source_new(fd, static_cast<GIOCondition>(G_IO_IN | G_IO_HUP | G_IO_ERR))),
      onReady_(std::move(onReady)) {
  g_source_set_callback(source_, reinterpret_cast<GSourceFunc>(reinterpret_cast<void (*)()>(&GlibFdWatch::dispatch)),
                        this, nullptr);
  g_source_attach(source_, context);
}

GlibFdWatch::~GlibFdWatch() {
  g_source_destroy(source_);
  g_source_unref(source_);
}

gboolean GlibFdWatch::dispatch(gint, GIOCondition, gpointer self) {
  // The callback may destroy this watch; it must not be touched afterwards.
  std::function<void()> call = static_cast<GlibFdWatch*>(self)->onReady_;
  call();
  return G_SOURCE_CONTINUE;
}

GlibIdleCall::GlibIdleCall(GMainContext* context, std::function<void()> work)
    : context_(context), work_(std::move(work)) {}

GlibIdleCall::~GlibIdleCall() {
  if (source_ != nullptr) {
    g_source_destroy(source_);
    g_source_unref(source_);
  }
}

void GlibIdleCall::schedule() {
  // Calls made before the source runs are merged into one run.
  if (source_ != nullptr) return;
  source_ = g_idle_source_new();
  // Idle sources default to a lower priority, which would let other ready sources hold this one
  // back.
  g_source_set_priority(source_, G_PRIORITY_DEFAULT);
  g_source_set_callback(source_, &GlibIdleCall::dispatch, this, nullptr);
  g_source_attach(source_, context_);
}

gboolean GlibIdleCall::dispatch(gpointer self) {
  auto* call = static_cast<GlibIdleCall*>(self);
  g_source_unref(call->source_);
  // Cleared before the work runs, so that the work can call schedule() for another round.
  call->source_ = nullptr;
  std::function<void()> work = call->work_;
  work();
  return G_SOURCE_REMOVE;
}

GlibTimeout::GlibTimeout(GMainContext* context, unsigned ms, std::function<void()> work)
    : source_(g_timeout_source_new(ms)), work_(std::move(work)) {
  g_source_set_callback(source_, &GlibTimeout::dispatch, this, nullptr);
  g_source_attach(source_, context);
}

GlibTimeout::~GlibTimeout() {
  // After the timer has fired this has no further effect, and only the reference remains to be
  // released.
  g_source_destroy(source_);
  g_source_unref(source_);
}

gboolean GlibTimeout::dispatch(gpointer self) {
  // The work may destroy this timer; it must not be touched afterwards.
  std::function<void()> work = static_cast<GlibTimeout*>(self)->work_;
  work();
  return G_SOURCE_REMOVE;
}

}  // namespace vantrel::usb
