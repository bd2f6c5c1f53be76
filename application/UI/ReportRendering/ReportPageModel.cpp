/*
 * Builds a plan whose one page and one list entry refer to each other by index 0.
 */
#include "ReportPageModel.h"

PagePlan PagePlan::singlePage(const std::string& label, const CMRXDate& first, const CMRXDate& last) {
  PagePlan plan;
  plan.items.push_back({label, 0});
  plan.pages.push_back({0, first, last});
  return plan;
}
