#include "AccessibleTables.h"

#include <algorithm>

namespace vantrel_test {

namespace {

constexpr const char* kMissing = "<none>";

bool blank(const std::string& text) { return text.find_first_not_of(" \t\n") == std::string::npos; }

}  // namespace

std::vector<std::string> AccessibleTable::column(size_t column) const {
  std::vector<std::string> texts;
  for (size_t r = 1; r < rows.size(); ++r) texts.push_back(column < rows[r].size() ? rows[r][column] : kMissing);
  return texts;
}

std::vector<AccessibleTable> accessibleTables(const std::vector<kit::AccessibilityElement>& parts) {
  std::vector<AccessibleTable> tables;
  std::vector<int> indices;
  for (size_t i = 0; i < parts.size(); ++i) {
    if (parts[i].role != kit::AccessibilityRole::Table) continue;
    indices.push_back(static_cast<int>(i));
    AccessibleTable table;
    table.name = parts[i].name;
    int rows = 0, columns = 0;
    for (const auto& cell : parts) {
      if (cell.parent != static_cast<int>(i)) continue;
      rows = std::max(rows, cell.row + 1);
      columns = std::max(columns, cell.column + 1);
    }
    table.rows.assign(static_cast<size_t>(rows), std::vector<std::string>(static_cast<size_t>(columns), kMissing));
    for (const auto& cell : parts) {
      if (cell.parent != static_cast<int>(i) || cell.row < 0 || cell.column < 0) continue;
      table.rows[static_cast<size_t>(cell.row)][static_cast<size_t>(cell.column)] = cell.name;
    }
    tables.push_back(std::move(table));
  }
  return tables;
}

std::vector<std::string> tableFaults(const AccessibleTable& table) {
  std::vector<std::string> faults;
  if (table.rows.size() < 2) faults.push_back("table \"" + table.name + "\" has no rows under its headings");
  for (size_t r = 0; r < table.rows.size(); ++r) {
    for (size_t c = 0; c < table.columns(); ++c) {
      if (table.rows[r][c] == kMissing) {
        faults.push_back("no cell in table \"" + table.name + "\" at row " + std::to_string(r) + ", column " + std::to_string(c));
      }
    }
  }
  for (size_t c = 0; c < table.columns(); ++c) {
    const std::vector<std::string> cells = table.column(c);
    const auto held = std::find_if(cells.begin(), cells.end(), [](const std::string& t) { return !blank(t) && t != kMissing; });
    if (held != cells.end() && blank(table.rows[0][c])) {
      faults.push_back("empty header over column " + std::to_string(c) + " of table \"" + table.name + "\", which holds \"" + *held + "\"");
    }
  }
  return faults;
}

}  // namespace vantrel_test
