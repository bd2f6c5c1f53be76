#include "AccessibleTables.h"

#include <algorithm>
#include <cctype>
#include <iterator>
#include <set>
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

bool reads(const kit::AccessibilityElement& part, const PdfWord& word) {
  return squeezed(part.name).find(squeezed(word.text)) != std::string::npos;
}

// An hour drawn centred on the edge its cell starts at reaches into that cell.
bool inColumnOf(const kit::AccessibilityElement& cell, const PdfWord& word) { return word.xMax > cell.frame.x && word.xMin < cell.frame.maxX(); }
bool inRowOf(const kit::AccessibilityElement& cell, Centre at) { return at.y >= cell.frame.y && at.y <= cell.frame.maxY(); }

// A heading drawn once over tables stacked in the same columns (the logbook's hour scale, the
// modal day's periods): a heading cell under it, in its column, reads it for its own table.
bool sharedHeadingReads(const std::vector<kit::AccessibilityElement>& parts, const PdfWord& word) {
  const Centre at = centreOf(word);
  for (const auto& cell : parts) {
    if (cell.parent >= 0 && cell.row == 0 && cell.column > 0 && inColumnOf(cell, word) && at.y <= cell.frame.maxY() && reads(cell, word)) return true;
  }
  return false;
}

// A heading drawn across its table's heading row (the logbook's day on its caption bar, over the
// hours' headings' places): a heading cell around the word reads it.
bool headingAroundReads(const std::vector<kit::AccessibilityElement>& parts, int table, const PdfWord& word) {
  for (const auto& cell : parts) {
    if (cell.parent == table && cell.row == 0 && holds(cell.frame, centreOf(word)) && reads(cell, word)) return true;
  }
  return false;
}

// Where a cell's text may be drawn but inside it: a heading over its column drawn once for tables
// stacked in the same columns, above them or in another's heading row (the modal day's "Overall"
// on the carbs' band); a row's label drawn once at the left of tables side by side (the meal
// windows' days).
bool drawnForCellElsewhere(const std::vector<kit::AccessibilityElement>& parts, const kit::AccessibilityElement& cell, const PdfWord& word) {
  const Centre at = centreOf(word);
  if (cell.row > 0 && cell.column == 0) return inRowOf(cell, at) && at.x < cell.frame.x;
  if (cell.row != 0 || cell.column == 0 || !inColumnOf(cell, word)) return false;
  if (at.y < cell.frame.y) return true;
  for (const auto& other : parts) {
    if (other.parent >= 0 && other.parent != cell.parent && other.row == 0 && holds(other.frame, at)) return true;
  }
  return false;
}

// A text that runs on from its cell over the empty cells at its right (a logbook note from its
// hour): a cell at its left in the same row reads it.
bool runsOnFromTheLeft(const std::vector<kit::AccessibilityElement>& parts, const kit::AccessibilityElement& empty, const PdfWord& word) {
  for (const auto& cell : parts) {
    if (cell.parent == empty.parent && cell.row == empty.row && cell.column < empty.column && reads(cell, word)) return true;
  }
  return false;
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
  if (innermost->row == 0 && (headingAroundReads(parts, table, word) || sharedHeadingReads(parts, word))) return;
  if (blank(innermost->name) && runsOnFromTheLeft(parts, *innermost, word)) return;
  faults.push_back(where(word) + " lies in " + cellName(*innermost, parts) + ", which reads \"" + innermost->name + "\"");
}

// A word drawn outside every table: a line or a cell whose place holds it must read it.
void checkOutside(const std::vector<kit::AccessibilityElement>& parts, const PdfWord& word, std::vector<std::string>& faults) {
  const Centre at = centreOf(word);
  const std::string text = squeezed(word.text);
  for (const auto& part : parts) {
    if (part.role != kit::AccessibilityRole::Table && holds(part.frame, at) && squeezed(part.name).find(text) != std::string::npos) return;
  }
  if (sharedHeadingReads(parts, word)) return;
  faults.push_back(where(word) + " is read nowhere");
}

// The drawn words that make up one of `decorations`, a run of words in the order drawn.
std::vector<bool> decorationWords(const std::vector<PdfWord>& drawn, const std::vector<std::string>& decorations) {
  std::vector<bool> marked(drawn.size(), false);
  for (const std::string& phrase : decorations) {
    const std::string whole = squeezed(phrase);
    for (size_t first = 0; first < drawn.size(); ++first) {
      std::string run;
      for (size_t last = first; last < drawn.size() && run.size() < whole.size(); ++last) {
        run += squeezed(drawn[last].text);
        if (run == whole) std::fill(marked.begin() + static_cast<long>(first), marked.begin() + static_cast<long>(last) + 1, true);
      }
    }
  }
  return marked;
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

std::vector<std::string> drawingFaults(const std::vector<kit::AccessibilityElement>& parts, const std::vector<PdfWord>& drawn,
                                       const std::vector<std::string>& decorations) {
  std::vector<std::string> faults;
  const std::vector<bool> decoration = decorationWords(drawn, decorations);
  for (size_t w = 0; w < drawn.size(); ++w) {
    const PdfWord& word = drawn[w];
    if (squeezed(word.text).empty() || decoration[w]) continue;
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
    std::string inside, elsewhere;
    std::set<std::string> everyWord;
    for (const PdfWord& word : drawn) {
      everyWord.insert(squeezed(word.text));
      if (holds(cell.frame, centreOf(word))) inside += squeezed(word.text);
      if (drawnForCellElsewhere(parts, cell, word)) elsewhere += squeezed(word.text);
    }
    // The corner over the labels' column may name them where the page draws no name for them.
    std::istringstream named(cell.name);
    const bool drawnAnywhere = std::any_of(std::istream_iterator<std::string>(named), std::istream_iterator<std::string>(),
                                           [&](const std::string& piece) { return everyWord.count(squeezed(piece)) > 0; });
    if (cell.row == 0 && cell.column == 0 && !drawnAnywhere) continue;
    std::istringstream words(cell.name);
    for (std::string piece; words >> piece;) {
      if (inside.find(squeezed(piece)) == std::string::npos && elsewhere.find(squeezed(piece)) == std::string::npos) {
        faults.push_back(cellName(cell, parts) + " reads \"" + cell.name + "\", but \"" + piece + "\" is not drawn inside it");
        break;
      }
    }
  }
  return faults;
}

}  // namespace vantrel_test
