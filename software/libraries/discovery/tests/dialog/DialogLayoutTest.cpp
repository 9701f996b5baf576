#include <gtest/gtest.h>

#include "DialogLayout.h"

namespace {

using L = DialogLayout;

}  // namespace

TEST(DialogLayoutTest, OffsetProportionalKeepSizeAndCollisions) {
  const CRect lInitialClient(0, 0, 200, 100);
  const std::vector<L::Row> lRows = {
      // Stretches with the dialog.
      {1, {L::OFFSET, 0, L::LEFT}, {L::OFFSET, 0, L::TOP}, {L::OFFSET, 0, L::RIGHT}, {L::OFFSET, 0, L::BOTTOM}},
      // Keeps its size at the right and bottom edges.
      {2, {L::OFFSET, 0, L::RIGHT}, {L::OFFSET, 0, L::BOTTOM}, {L::KEEP_WIDTH, 0, 0}, {L::KEEP_HEIGHT, 0, 0}},
      // Below control 1, in proportion to its width.
      {3, {L::PROPORTIONAL, 1, L::LEFT}, {L::OFFSET, 1, L::BOTTOM}, {L::PROPORTIONAL, 1, L::LEFT}, {L::KEEP_HEIGHT, 0, 0}},
      // Follows the centre; collides with control 2 once the dialog shrinks.
      {4, {L::OFFSET, 0, L::HCENTER}, {L::OFFSET, 0, L::BOTTOM}, {L::KEEP_WIDTH, 0, 0}, {L::KEEP_HEIGHT, 0, 0}},
  };
  const std::vector<CRect> lInitial = {CRect(10, 10, 190, 60), CRect(150, 80, 190, 95), CRect(20, 62, 60, 70),
                                       CRect(90, 80, 110, 95)};
  const std::vector<bool> lAll(4, true);

  std::vector<CRect> lWide = L::Compute(lRows, lInitialClient, lInitial, CRect(0, 0, 400, 200), lAll);
  EXPECT_EQ(lWide[0], CRect(10, 10, 390, 160));
  EXPECT_EQ(lWide[1], CRect(350, 180, 390, 195));
  // 10 + 380 * 10 / 180 = 31 and 10 + 380 * 50 / 180 = 115 (integer arithmetic).
  EXPECT_EQ(lWide[2], CRect(31, 162, 115, 170));
  EXPECT_EQ(lWide[3], CRect(190, 180, 210, 195));

  // Narrow: control 4 would cover control 2 and collapses; one that takes no part is kept.
  std::vector<CRect> lNarrow = L::Compute(lRows, lInitialClient, lInitial, CRect(0, 0, 100, 100), lAll);
  EXPECT_EQ(lNarrow[1], CRect(50, 80, 90, 95));
  EXPECT_TRUE(lNarrow[3].IsRectEmpty());
  std::vector<bool> lHidden = lAll;
  lHidden[1] = false;
  EXPECT_EQ(L::Compute(lRows, lInitialClient, lInitial, CRect(0, 0, 100, 100), lHidden)[3], CRect(40, 80, 60, 95));
}
