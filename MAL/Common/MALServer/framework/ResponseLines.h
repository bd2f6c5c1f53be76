#pragma once
// A reply text split into its lines: each line ends at its LF (and at the first CR within it);
// text after the last LF is not a line.
#include <vector>

class ResponseLines {
 public:
  explicit ResponseLines(const char* text);
  ~ResponseLines();
  ResponseLines(const ResponseLines&) = delete;
  ResponseLines& operator=(const ResponseLines&) = delete;

  int lineCount() const { return count_; }
  // The line, or null for an index outside 0 .. lineCount() - 1.
  char* getLine(int index) const;

 private:
  char* copy_ = nullptr;
  char** lines_ = nullptr;
  int count_ = 0;
};
