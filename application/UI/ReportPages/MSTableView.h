#pragma once
// The body of the meter settings report: up to nine sections (patient, insulin calculator,
// insulin logging, notes, reminders, weekly pattern, dose increment, meter clock and sounds,
// report targets), each a coloured heading bar over one grey band per setting, the setting's
// label on the left and its value in a value column. A value too long for its band goes on in
// further lines of the same band.
//
// The table can be longer than a page: every section is measured (in the font the values are
// drawn in) and the sections are put on pages whole (sectionPages); a page draws its sections
// from the first to the last, so every setting is shown exactly once across the pages.
#include <cairo.h>

#include <string>
#include <vector>

class CMeterSettingsTrnsFrmrRpt;

class MSTableView {
 public:
  struct Row {
    std::string label;
    std::string value;
  };
  struct Section {
    std::string heading;
    std::vector<Row> rows;
  };
  // Paging height, and where the first section of every page starts, in paging terms.
  static constexpr int kPageHeight = 1150;
  static constexpr int kFirstSection = 82;

  // The sections of the report with their labels, beside the transformer's values. A value
  // without a label gets a blank label (and the reverse), never a skipped row.
  static std::vector<Section> buildSections(const CMeterSettingsTrnsFrmrRpt& settings);
  // The page (from 0) of each section whose heights are given.
  static std::vector<int> sectionPages(const std::vector<double>& heights);
  // The lines a value takes from `valueX` on before the wrap limit, measured on `cr` at the
  // value's font size; a word longer than a whole line is cut in halves on character
  // boundaries until the pieces fit.
  static std::vector<std::string> wrapValue(cairo_t* cr, const std::string& value, double valueX, double limit);

  void setM_dbStartX(double x) { m_dbStartX = x; }
  void setM_dbStartY(double y) { m_dbStartY = y; }
  void setM_dbWidth(double width) { m_dbWidth = width; }
  void setM_bPDFFlag(bool on) { m_bPDFFlag = on; }
  void setbw(bool on) { m_bBWFlag = on; }
  // The table's left edge (its right edge after drawing) and the y below the last section drawn.
  double startX() const { return m_dbStartX; }
  double bottomY() const { return m_dbBottomY; }

  // The height each section takes when drawn with the geometry set, measured on `cr` (a
  // context with the page's font face).
  std::vector<double> measure(cairo_t* cr, const std::vector<Section>& sections) const;
  // Draws sections `first` to `last` (both included) from 15 below the start y, moves the start
  // x to the table's right edge and sets the bottom y.
  void render(cairo_t* cr, const std::vector<Section>& sections, int first, int last);

  // Table width, value column and wrap limit of the output and language.
  double tableWidth() const;
  double valueX() const;
  double wrapLimit() const;

 private:
  double sectionHeight(cairo_t* cr, const Section& section) const;
  double rowHeight(cairo_t* cr, const Row& row) const;
  // Draws one section from y; the y below it.
  double drawSection(cairo_t* cr, const Section& section, double y) const;
  void drawValue(cairo_t* cr, const Row& row, double baseline) const;

  double m_dbStartX = 0;
  double m_dbStartY = 0;
  double m_dbWidth = 0;
  double m_dbBottomY = 0;
  bool m_bPDFFlag = false;
  bool m_bBWFlag = false;
};
