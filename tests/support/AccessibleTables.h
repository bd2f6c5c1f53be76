#pragma once
// A report page's tables as assistive tools get them from the page view's parts (kit
// accessibility elements): each table's name and its cells' texts by row and column, row 0 its
// headings; and the faults a screen reader's user would meet in one.
#include <string>
#include <vector>

#include "PdfInspector.h"
#include "View.h"

namespace vantrel_test {

struct AccessibleTable {
  std::string name;
  std::vector<std::vector<std::string>> rows;  // row 0: the headings; "<none>" where a cell is missing
  size_t columns() const { return rows.empty() ? 0 : rows.front().size(); }
  // The texts of column `column`, headings' row left out.
  std::vector<std::string> column(size_t column) const;
};

// The tables among `parts`, in order.
std::vector<AccessibleTable> accessibleTables(const std::vector<kit::AccessibilityElement>& parts);

// Its faults, one line each: a row without a cell in a column, an empty heading over a column
// that holds a cell, a table without rows under its headings.
std::vector<std::string> tableFaults(const AccessibleTable& table);

// The page's tables held against what its drawing shows, a witness the tables' plan did not
// make: `drawn`, the words of the same drawing (a PDF of it read back by poppler) in the parts'
// space. A word drawn inside a table's area must be read in the innermost cell it lies in; a word
// drawn elsewhere in a line or cell whose place holds it; every word a cell reads must be drawn
// inside that cell. One line per fault. Where the page draws a text once for several tables, a
// cell may read it from there: a heading over its column drawn above stacked tables, a row's label
// drawn at the left of tables side by side; a heading row's text may run on past its cell; the
// corner over the labels may name them where the page leaves it blank. `decorations`: texts the
// page draws for the eye alone (an axis' caption), which no part need read.
std::vector<std::string> drawingFaults(const std::vector<kit::AccessibilityElement>& parts, const std::vector<PdfWord>& drawn,
                                       const std::vector<std::string>& decorations = {});

}  // namespace vantrel_test
