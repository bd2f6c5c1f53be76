/*
 * Keeps the page rectangle that W() and H() read back.
 */
#include "ReportSection.h"

void ReportSection::setViewRect(double x, double y, double width, double height) {
  contentViewRect[0] = x;
  contentViewRect[1] = y;
  contentViewRect[2] = width;
  contentViewRect[3] = height;
}
