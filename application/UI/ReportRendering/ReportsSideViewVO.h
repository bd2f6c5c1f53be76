#pragma once
// The texts of a report page's side panel: patient, application and meter family, page number
// and the date the page was printed. The page number is given by the caller for each page (the
// writer's running count, or the page on display on screen), so no page shows a number left
// behind by an earlier file.
#include <string>

class ReportsSideViewVO {
 public:
  std::string getPatientName() const;
  std::string getPatientID() const;
  // The application label (string 1846) and the meter family name; a trailing blank follows a
  // one-word family name.
  std::string getApplicationName() const;
  // String 1844 filled with the current page and the total; a text whose placeholders do not
  // take two numbers is shown as it stands.
  std::string getNumberOfPages(int currentPage, int totalPages) const;
  // The date-printed label (string 1843) and today's date in the user's short form.
  std::string getDatePrinted() const;
};
