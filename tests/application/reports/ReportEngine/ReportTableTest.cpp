// The growing result table of the transformers.
#include <gtest/gtest.h>

#include <algorithm>
#include <utility>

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

// Rows widened in any order, tables made one after another (reusing storage) and copies: every
// row keeps exactly what was written into it, and nothing else.
TEST(CReportTableTest, RowsWidenedInAnyOrderKeepTheirCells) {
  for (int round = 0; round < 3; ++round) {
    CReportTable t(1, 2);
    t.reserve(2000);
    t.ensureRows(1500);
    // Row r gets r % 13 + 1 cells, written from the last row to the first, one column after the
    // other (every other row from its last column), so that most rows widen, several times,
    // while other rows lie behind them.
    for (int r = 1499; r >= 0; --r) {
      for (int k = 0; k <= r % 13; ++k) {
        const int c = r % 2 == 0 ? k : r % 13 - k;
        t.set(r, c, r * 100 + c + round);
      }
    }
    const CReportTable copy = t;
    t.set(0, 40, 1);
    ASSERT_EQ(copy.rowCount(), 1500u);
    for (int r = 0; r < 1500; ++r) {
      ASSERT_EQ(copy.rowWidth(r), static_cast<size_t>(std::max(r % 13 + 1, 2))) << r;
      for (int c = 0; c < 15; ++c) {
        ASSERT_EQ(copy.at(r, c), c <= r % 13 ? r * 100 + c + round : 0.0) << r << " " << c;
      }
    }
    EXPECT_EQ(t.at(0, 40), 1);
    EXPECT_EQ(t.at(1, 0), 100 + round);
  }
}

// A table handed on (moved) keeps its rows, the widened ones too; the one it came from is left
// empty and can be written again.
TEST(CReportTableTest, AMovedTableKeepsItsRowsAndLeavesAnEmptyOne) {
  CReportTable t(4, 2);
  t.set(1, 0, 3);
  t.set(2, 6, 9);
  t.set(3, 1, 4);
  CReportTable moved(std::move(t));
  EXPECT_EQ(t.rowCount(), 0u);  // NOLINT(bugprone-use-after-move): left empty on purpose
  EXPECT_EQ(t.at(1, 0), 0);
  t.set(0, 0, 1);
  EXPECT_EQ(t.at(0, 0), 1);
  CReportTable assigned;
  assigned = std::move(moved);
  ASSERT_EQ(assigned.rowCount(), 4u);
  EXPECT_EQ(moved.rowCount(), 0u);  // NOLINT(bugprone-use-after-move)
  EXPECT_EQ(assigned.rowWidth(2), 7u);
  EXPECT_EQ(assigned[2][6], 9);
  EXPECT_EQ(assigned[2][0], 0);
  EXPECT_EQ(assigned[1][0], 3);
  EXPECT_EQ(assigned[3][1], 4);
  EXPECT_EQ(assigned.rowWidth(3), 2u);
}

}  // namespace
