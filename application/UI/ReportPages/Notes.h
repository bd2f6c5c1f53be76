#pragma once
// The notes box of a report page. On the snapshot page (report 6110) it shows the observations
// the rule engine finds for the period, each over a ruled line, and ruled lines down to near the
// bottom of the page; any other report gets the blank form, ruled lines for handwritten notes.
// The observations are found again on a drawing after the user asked to view or print reports
// (the shared isViewClicked flag, which the box clears), and whenever the meter data, the targets
// or the period differ from those the last ones were found with; otherwise the last ones show.
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "ReportSection.h"

class Notes : public ReportSection {
 public:
  void setReportType(int type) { m_nRptType = type; }

  void render(cairo_t* cr) override;
  // One ruled line at (x, y) in the current colour.
  void fnDrawLines(cairo_t* cr, double x, double y) const;

  const std::vector<std::string>& observations() const { return szNotesStringArray; }
  // Cuts `text` into lines of at most `width` characters, at the last blank within each (the
  // next line begins with that blank), or at `width` characters where there is no blank to cut
  // at.
  static std::vector<std::string> wrap(const std::string& text, size_t width);

 private:
  // What the observations depend on: the meter data (the UI copy's generation), the range, hypo
  // threshold and meal targets (mg/dL) and the period's two dates.
  struct Inputs {
    uint64_t data = 0;
    double low = 0, high = 0, hypo = 0, beforeMin = 0, beforeMax = 0, afterMin = 0, afterMax = 0;
    std::array<int, 3> start{}, end{};  // month, day, year
    bool operator==(const Inputs&) const = default;
  };
  Inputs observationInputs() const;
  void findObservations(const Inputs& inputs);

  int m_nRptType = 6110;
  std::vector<std::string> szNotesStringArray;
  std::optional<Inputs> foundWith_;
};
