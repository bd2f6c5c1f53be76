#pragma once
// The application's notification centre: an observer registers a handler for a notification
// name, a poster tells every handler of that name at once, on the posting thread (the main
// thread). An observer removes itself before it goes.
#include <functional>
#include <string>
#include <vector>

class NotificationCenter {
 public:
  using Handler = std::function<void(const void* sender)>;

  static NotificationCenter& defaultCenter();

  void addObserver(const void* observer, const std::string& name, Handler handler);
  void removeObserver(const void* observer);
  // Calls every handler registered for `name`; one removed meanwhile is skipped.
  void postNotificationName(const std::string& name, const void* sender);

 private:
  struct Entry {
    const void* observer;
    std::string name;
    Handler handler;
    unsigned id;
  };
  std::vector<Entry> entries_;
  unsigned nextId_ = 0;
};

// Posted by the glucose target editor after each accepted and valid change.
inline const std::string kSubViewValueChangeNotification = "SubViewValueChangeNotification";
