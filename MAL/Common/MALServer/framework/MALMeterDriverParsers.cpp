// Text parsers that the families use on meter replies.
#include <climits>
#include <cstdlib>

#include "MALMeterDriver.h"

namespace {
char* skipSpaces(char* p) {
  while (*p == ' ') ++p;
  return p;
}
bool endsStringField(char c) { return c == '\0' || c == ',' || c == '\n' || c == '\r'; }
bool endsZentryField(char c) { return c == '\0' || c == '\t' || c == '\r'; }
}  // namespace

char* MeterDriver::parseParams(int n, char* text, int* values, int* count) {
  if (count != nullptr) *count = 0;
  char* p = text;
  char* afterLast = text;
  for (int i = 0; i < n; ++i) {
    p = skipSpaces(afterLast);
    if (!numeric(*p) && *p != '-') break;
    char* end = nullptr;
    long value = strtol(p, &end, 10);
    if (end == p) break;  // a sign without digits
    values[i] = static_cast<int>(value < INT_MIN ? INT_MIN : value > INT_MAX ? INT_MAX : value);
    if (count != nullptr) ++*count;
    afterLast = *end == ',' ? end + 1 : end;
  }
  return afterLast;
}

// A value longer than the field is cut, and the rest of it is skipped so that the next call
// starts at the next field.
char* MeterDriver::parseStringParam(char* text, char* field, int size) {
  if (size <= 0) return text;
  char* p = skipSpaces(text);
  int copied = 0;
  while (!endsStringField(*p) && copied < size - 1) field[copied++] = *p++;
  field[copied] = '\0';
  while (!endsStringField(*p)) ++p;
  if (*p == ',') ++p;
  return p;
}

int MeterDriver::parseZentryParams(int n, char* text, char** fields, int fieldSize) {
  if (fieldSize <= 0) return 0;
  char* p = text;
  if (*p == 0x02) ++p;
  int filled = 0;
  for (int i = 0; i < n; ++i) {
    int copied = 0;
    while (!endsZentryField(*p) && copied < fieldSize - 1) fields[i][copied++] = *p++;
    fields[i][copied] = '\0';
    ++filled;
    while (!endsZentryField(*p)) ++p;  // the cut rest of an over-long value
    char stop = *p;
    if (stop == '\t') ++p;
    if (stop == '\0' || stop == '\r') break;
  }
  return filled;
}
