#pragma once
// A file a program reads (settings, preferences, work files) that is there but damaged, cut
// short, of the wrong kind (a folder, a link, a FIFO) or unreadable never takes a feature away:
// the reader goes on with its defaults, and this one class says so. It logs the file and why,
// keeps the file aside beside itself ("<name>.damaged-YYYYMMDD-HHMMSS", never replacing a file
// and never following a link) so that the next start is clean, and hands the program one notice
// per file for the person at the screen (the application shows it; the device server has the
// log alone). A file that is missing is no damage: its reader takes the defaults unasked.
#include <functional>
#include <string>
#include <vector>

class DamagedFile {
 public:
  struct Notice {
    std::string path;    // the file that could not be used
    std::string name;    // what it is, in the words of the screen ("your report settings"); may be ""
    std::string reason;  // why, for the log ("is a folder", "is cut short")
    std::string keptAs;  // where it was kept, "" when it could not be moved
  };
  using Listener = std::function<void(const Notice&)>;

  // What a reader reads.
  struct Kind {
    std::string logName;   // for the log ("report preferences")
    std::string name;      // for the screen ("" when the program has no words of its own for it)
    size_t maxBytes = 0;   // a larger file is refused unread
    bool usersOwn = false;  // it must belong to the user (a file of the user's own folders)
    bool setAside = true;   // false for another program's file: told, never moved
  };

  // Reads `path` without following a link or waiting on a FIFO. True with its bytes. False when
  // it is missing (nothing said) or cannot be read: then it is reported (and set aside).
  static bool read(const std::string& path, std::string& bytes, const Kind& kind);

  // A file that was read but whose content is not usable (`reason`): reported (and set aside).
  static void report(const std::string& path, const std::string& reason, const Kind& kind);

  // Moves the entry `path` (whatever kind it is; a link itself, not what it names) to a free
  // name beside it; that name, or "" with errno set when it could not be moved.
  static std::string setAside(const std::string& path);

  // Where the notices go. Notices given while there is none wait, and go to the next listener
  // set; an empty listener keeps them waiting again.
  static void setListener(Listener listener);
  // The notices waiting for a listener (taken).
  static std::vector<Notice> takeWaiting();
};
