/*
 * Keeps each line it is given and echoes it back.
 */
#include "EchoTextModel.h"

std::optional<std::string> EchoTextModel::onLine(const std::string& line) {
  lines_.push_back(line);
  return "ECHO " + line;
}
