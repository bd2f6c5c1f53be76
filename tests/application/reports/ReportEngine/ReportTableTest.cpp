// The growing result table of the transformers.
#include <gtest/gtest.h>

#include "CReportTable.h"

namespace {

TEST(CReportTableTest, GrowsWhereItIsWrittenAndReadsZeroElsewhere) {
  CReportTable t(2, 3);
  EXPECT_EQ(t.rowCount(), 2u);
  EXPECT_EQ(t.rowWidth(1), 3u);
  t.set(0, 1, 5.5);
  t.set(4, 0, 7);
  t.set(4, 9, 8);
  EXPECT_EQ(t.rowCount(), 5u);
  EXPECT_EQ(t.at(0, 1), 5.5);
  EXPECT_EQ(t.at(3, 0), 0) << "a row made on the way holds zeros";
  EXPECT_EQ(t.rowWidth(3), 3u);
  EXPECT_EQ(t.rowWidth(4), 10u);
  EXPECT_EQ(t.at(4, 5), 0);
  EXPECT_EQ(t.at(4, 10), 0) << "past the row";
  EXPECT_EQ(t.at(99, 0), 0) << "past the table";
  EXPECT_EQ(t.rowWidth(99), 0u);
}

TEST(CReportTableTest, WideRowsStayOneBlockOfCells) {
  CReportTable t(1, 1);
  for (int k = 0; k < 500; ++k) {
    t.set(0, k, k + 1);
  }
  const double* row = t[0];
  for (int k = 0; k < 500; ++k) {
    ASSERT_EQ(row[k], k + 1);
  }
  t.reset(3, 2);
  EXPECT_EQ(t.rowCount(), 3u);
  EXPECT_EQ(t.at(0, 0), 0);
  EXPECT_EQ(t.rowWidth(0), 2u);
}

}  // namespace
