#pragma once
// A system library opened when it is first needed instead of at the program's start, so that a
// start does not load and relocate what only printing, an update or a saved archive uses (and
// the libraries those bring along). The library is looked for the way the system's loader looks
// for the libraries a program names (by its versioned name, in the system's folders) and stays
// loaded for the rest of the run.
#include <mutex>
#include <string>

class SharedLibrary {
 public:
  // `soname`: the library's versioned file name ("libcups.so.2").
  explicit SharedLibrary(std::string soname);
  SharedLibrary(const SharedLibrary&) = delete;
  SharedLibrary& operator=(const SharedLibrary&) = delete;

  // Opens the library the first time (on any thread; later calls give the first answer). False
  // with the reason in error().
  bool open();
  // Sets `call` to the library's function `name`; false (and error() says which) when the library
  // is not open or has no such function.
  template <typename Call>
  bool bind(Call& call, const char* name) {
    call = reinterpret_cast<Call>(find(name));
    return call != nullptr;
  }
  const std::string& error() const { return error_; }

 private:
  void* find(const char* name);

  const std::string soname_;
  std::once_flag opened_;
  void* handle_ = nullptr;
  std::string error_;
};
