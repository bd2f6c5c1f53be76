#pragma once
// One print of the report set: the print files' folder is made (or checked) and the print files
// are drawn on a thread of the job's own while the print dialog is up (in the order given: the
// preference's colour first, then the other one when the dialog offers both), and the file the
// user chose is handed to the printing system there too. The main thread shows the dialog and,
// while it waits for the job, the progress window: the windows keep drawing throughout.
//
// The document's page models belong to the job's thread until the job ends; the caller draws
// none of them meanwhile (the report view holds its page). While a file is drawn,
// drawingInBackground() is true: code that would change what reports read (the meter watch
// taking a new meter's data) waits for it.
#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "PrintService.h"
#include "ReportDocument.h"

class ReportPrintJob {
 public:
  struct File {
    std::string path;
    bool blackAndWhite = false;
  };
  enum class Outcome { Printed, Failed, Cancelled };

  // Makes the files' folder: its path with a final '/', or "" with the reason in `error`.
  using FolderMaker = std::function<std::string(std::string& error)>;

  // Starts at once: makes the folder, then draws `files` in it.
  ReportPrintJob(const ReportDocument& document, std::vector<File> files, FolderMaker makeFolder);
  // Stops what is still drawn, waits for the thread and removes every file it made.
  ~ReportPrintJob();
  ReportPrintJob(const ReportPrintJob&) = delete;
  ReportPrintJob& operator=(const ReportPrintJob&) = delete;

  // Hands file `index` to `service` once it is written (stopping the drawing of any other).
  void print(size_t index, kit::PrintService& service, const kit::PrintChoice& choice, const kit::PrintOptions& options);
  // Nothing more is drawn or handed over (a hand-over under way still ends).
  void cancel();
  // True once the job came to its end after print() or cancel(); outcome() and error() are
  // final then.
  bool finished() const;
  Outcome outcome() const;
  std::string error() const;

  // True while some job draws a file.
  static bool drawingInBackground();

 private:
  enum class FileState { Waiting, Written, Failed, Skipped };

  void run();
  // Every file fails with `error` (their folder cannot be had).
  void failAll(const std::string& error);
  // Draws file `index`, unless it is no longer needed.
  void draw(size_t index);
  bool needed(size_t index) const;  // with the lock held
  void handOver();
  // Wakes the main loop, which may wait for this job.
  static void wakeMainThread();

  ReportDocument document_;
  std::vector<File> files_;
  FolderMaker makeFolder_;
  std::vector<FileState> states_;
  std::vector<std::string> errors_;

  mutable std::mutex mutex_;
  std::condition_variable changed_;
  bool cancelled_ = false;
  bool printAsked_ = false;
  size_t chosen_ = 0;
  kit::PrintService* service_ = nullptr;
  kit::PrintChoice choice_;
  kit::PrintOptions options_;
  bool finished_ = false;
  Outcome outcome_ = Outcome::Cancelled;
  std::string error_;

  std::thread thread_;
};
