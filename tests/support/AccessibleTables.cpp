#include "AccessibleTables.h"

#include <algorithm>
#include <cctype>
#include <sstream>

namespace vantrel_test {

namespace {

constexpr const char* kMissing = "<none>";

bool blank(const std::string& text) { return text.find_first_not_of(" \t\n") == std::string::npos; }

// A text without its blanks, as poppler may join or split words the page drew apart.
std::string squeezed(const std::string& text) {
  std::string out;
  for (char c : asPdfText(text)) {
    if (!std::isspace(static_cast<unsigned char>(c))) out += c;
  }
  return out;
}

struct Centre {
  double x, y;
};

Centre centreOf(const PdfWord& word) { return {(word.xMin + word.xMax) / 2, (word.yMin + word.yMax) / 2}; }

bool holds(const kit::Rect& r, Centre at) { return at.x >= r.x && at.x <= r.maxX() && at.y >= r.y && at.y <= r.maxY(); }

std::string where(const PdfWord& word) {
  std::ostringstream out;
  out << "\"" << word.text << "\" drawn at (" << static_cast<int>(word.xMin) << ", " << static_cast<int>(word.yMin) << ")";
  return out.str();
}

std::string cellName(const kit::AccessibilityElement& cell, const std::vector<kit::AccessibilityElement>& parts) {
  return "the cell at row " + std::to_string(cell.row) + ", column " + std::to_string(cell.column) + " of table \"" +
         parts[static_cast<size_t>(cell.parent)].name + "\"";
}

// A word drawn inside table `table`: the innermost of its cells that holds it must read it.
void checkInTable(const std::vector<kit::AccessibilityElement>& parts, int table, const PdfWord& word, std::vector<std::string>& faults) {
  const Centre at = centreOf(word);
  std::vector<const kit::AccessibilityElement*> holding;
  for (const auto& part : parts) {
    if (part.parent == table && holds(part.frame, at)) holding.push_back(&part);
  }
  if (holding.empty()) {
    faults.push_back(where(word) + " inside table \"" + parts[static_cast<size_t>(table)].name + "\" lies in none of its cells");
    return;
  }
  const auto size = [](const kit::AccessibilityElement* e) { return e->frame.width * e->frame.height; };
  const double least = size(*std::min_element(holding.begin(), holding.end(), [&](auto* a, auto* b) { return size(a) < size(b); }));
  const std::string text = squeezed(word.text);
  const kit::AccessibilityElement* innermost = nullptr;
  for (const kit::AccessibilityElement* cell : holding) {
    if (size(cell) > least * 1.01) continue;  // a cell around it (one that reaches over others)
    if (squeezed(cell->name).find(text) != std::string::npos) return;
    innermost = cell;
  }
  faults.push_back(where(word) + " lies in " + cellName(*innermost, parts) + ", which reads \"" + innermost->name + "\"");
}

// A word drawn outside every table: a line or a cell whose place holds it must read it.
void checkOutside(const std::vector<kit::AccessibilityElement>& parts, const PdfWord& word, std::vector<std::string>& faults) {
  const Centre at = centreOf(word);
  const std::string text = squeezed(word.text);
  for (const auto& part : parts) {
    if (part.role != kit::AccessibilityRole::Table && holds(part.frame, at) && squeezed(part.name).find(text) != std::string::npos) return;
  }
  faults.push_back(where(word) + " is read nowhere");
}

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

std::vector<std::string> drawingFaults(const std::vector<kit::AccessibilityElement>& parts, const std::vector<PdfWord>& drawn) {
  std::vector<std::string> faults;
  for (const PdfWord& word : drawn) {
    if (squeezed(word.text).empty()) continue;
    int table = -1;
    for (size_t i = 0; i < parts.size() && table < 0; ++i) {
      if (parts[i].role == kit::AccessibilityRole::Table && holds(parts[i].frame, centreOf(word))) table = static_cast<int>(i);
    }
    if (table >= 0) {
      checkInTable(parts, table, word, faults);
    } else {
      checkOutside(parts, word, faults);
    }
  }
  // Every word a cell reads is drawn inside it (in the order drawn, blanks aside).
  for (const auto& cell : parts) {
    if (cell.parent < 0 || blank(cell.name)) continue;
    std::string inside;
    for (const PdfWord& word : drawn) {
      if (holds(cell.frame, centreOf(word))) inside += squeezed(word.text);
    }
    std::istringstream words(cell.name);
    for (std::string piece; words >> piece;) {
      if (inside.find(squeezed(piece)) == std::string::npos) {
        faults.push_back(cellName(cell, parts) + " reads \"" + cell.name + "\", but \"" + piece + "\" is not drawn inside it");
        break;
      }
    }
  }
  return faults;
}

}  // namespace vantrel_test
