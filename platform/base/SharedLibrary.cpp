#include "SharedLibrary.h"

#include <dlfcn.h>

#include <utility>

SharedLibrary::SharedLibrary(std::string soname) : soname_(std::move(soname)) {}

bool SharedLibrary::open() {
  std::call_once(opened_, [this] {
    // Every call resolved now: a library that lacks one fails here, not in the middle of a job.
    handle_ = dlopen(soname_.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle_) {
      const char* why = dlerror();
      error_ = soname_ + " could not be loaded: " + (why ? why : "unknown reason");
    }
  });
  return handle_ != nullptr;
}

void* SharedLibrary::find(const char* name) {
  if (!handle_) {
    if (error_.empty()) error_ = soname_ + " is not open";
    return nullptr;
  }
  dlerror();
  void* address = dlsym(handle_, name);
  if (!address) error_ = soname_ + " has no function " + name;
  return address;
}
