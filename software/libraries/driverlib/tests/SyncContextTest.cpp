/*
 * Checks how receive requests agree on a block ID through a shared slot. Contexts with the same
 * group and slot propose a block, move to a newer one and see each other's completion or error; a
 * context without a group binds to the first block it sees. The slot state is shared by the whole
 * process, so the fixture resets it around each test, and the order of the Synchronize, Complete
 * and Invalidate calls is what each test is about.
 */
#include <gtest/gtest.h>

#include "SyncContext.h"

using R = SyncContext::SynchronizeResult;

class SyncContextTest : public ::testing::Test {
 protected:
  void SetUp() override { SyncGroup::ResetAll(); }
  void TearDown() override { SyncGroup::ResetAll(); }
  // Contexts made with the same pair of numbers share one slot; another pair is independent of
  // them.
  static SyncContext InGroup(ULONG aGroup, ULONG aSlot) {
    SyncContext lContext;
    lContext.SetId(aGroup, aSlot);
    return lContext;
  }
};

TEST_F(SyncContextTest, WrapAroundComparison) {
  EXPECT_EQ(TbCompareBlockId(5, 5), 0);
  EXPECT_EQ(TbCompareBlockId(6, 5), 1);
  EXPECT_EQ(TbCompareBlockId(4, 5), -1);
  // IDs wrap, so 0 follows 0xFFFFFFFF directly and is newer by one.
  EXPECT_EQ(TbCompareBlockId(0, 0xFFFFFFFFu), 1);
  EXPECT_EQ(TbCompareBlockId(0xFFFFFFFFu, 0), -1);
  // The distance is 0x80000000 in both directions, so its sign cannot decide. The tie rule keeps
  // the two argument orders opposite.
  EXPECT_EQ(TbCompareBlockId(0, 0x80000000u), 1);   // half-way: the smaller counts as newer
  EXPECT_EQ(TbCompareBlockId(0x80000000u, 0), -1);
}

TEST_F(SyncContextTest, WithoutGroupTheFirstBlockBindsTheRequest) {
  SyncContext lContext;
  EXPECT_EQ(lContext.Synchronize(0xFFFFFFFFu), R::SYNC_ACCEPT);
  EXPECT_EQ(lContext.Synchronize(0xFFFFFFFFu), R::SYNC_ACCEPT);
  EXPECT_EQ(lContext.Synchronize(0), R::SYNC_NEWER);
  EXPECT_EQ(lContext.Synchronize(0xFFFFFFFEu), R::SYNC_OLDER);
  EXPECT_FALSE(lContext.IsLast());
  lContext.Complete();
  // Complete ends the binding. Still bound to 0xFFFFFFFF, the context would report 7 as newer.
  EXPECT_EQ(lContext.Synchronize(7), R::SYNC_ACCEPT);
  EXPECT_EQ(lContext.GetFrameId(), 7u);
}

TEST_F(SyncContextTest, MembersAgreeOnTheProposedBlockOrTheNewerOne) {
  SyncContext lFirst = InGroup(1, 0), lSecond = InGroup(1, 0);
  EXPECT_EQ(lFirst.Synchronize(100), R::SYNC_ACCEPT);
  EXPECT_TRUE(lSecond.IsLast());  // a frame is proposed that it has not joined yet
  EXPECT_FALSE(lFirst.IsLast());
  EXPECT_EQ(lSecond.Synchronize(100), R::SYNC_ACCEPT);
  // A context's own state changes only in its own calls: the first one learns of the agreement at
  // its next Synchronize.
  EXPECT_EQ(lFirst.GetState(), SYNC_PROPOSED);
  EXPECT_EQ(lSecond.GetState(), SYNC_AGREED);
  EXPECT_EQ(lFirst.Synchronize(100), R::SYNC_ACCEPT);
  EXPECT_EQ(lFirst.GetState(), SYNC_AGREED);

  SyncContext lThird = InGroup(2, 5), lFourth = InGroup(2, 5);
  EXPECT_EQ(lThird.Synchronize(100), R::SYNC_ACCEPT);
  EXPECT_EQ(lFourth.Synchronize(101), R::SYNC_ACCEPT);  // proposes the newer block
  // The proposal has moved to 101, so the third context has to give up block 100 although it
  // proposed it.
  EXPECT_EQ(lThird.Synchronize(100), R::SYNC_OLDER);
  EXPECT_EQ(lThird.Synchronize(101), R::SYNC_ACCEPT);
}

TEST_F(SyncContextTest, CompletedSlotHoldsTheFrameUntilTheLastMemberFinishes) {
  SyncContext lFirst = InGroup(1, 0), lSecond = InGroup(1, 0);
  lFirst.Synchronize(100);
  lSecond.Synchronize(100);
  // One member is done, but the slot stays on block 100 for the other.
  lFirst.Complete();
  EXPECT_EQ(lSecond.Synchronize(100), R::SYNC_ACCEPT);
  EXPECT_TRUE(lSecond.IsLast());
  SyncContext lNext = InGroup(1, 0);
  EXPECT_EQ(lNext.Synchronize(101), R::SYNC_NEWER);
  // Asking again changes nothing: a newer block cannot take over a slot that is still held.
  EXPECT_EQ(lNext.Synchronize(101), R::SYNC_NEWER);
  lSecond.Complete();  // the last member: the slot is free
  EXPECT_EQ(lNext.Synchronize(101), R::SYNC_ACCEPT);
  EXPECT_EQ(lNext.GetFrameId(), 101u);
}

TEST_F(SyncContextTest, AnErrorInvalidatesTheFrameForThePartner) {
  SyncContext lFirst = InGroup(3, 1), lSecond = InGroup(3, 1);
  lFirst.Synchronize(100);
  lSecond.Synchronize(100);
  lFirst.Invalidate();
  // The slot keeps the dropped frame: the partner's own frame and older ones are dropped,
  // only a newer frame is newer.
  EXPECT_EQ(lSecond.Synchronize(100), R::SYNC_DROPPED);
  EXPECT_EQ(lSecond.Synchronize(99), R::SYNC_DROPPED);
  EXPECT_EQ(lSecond.Synchronize(101), R::SYNC_NEWER);
  // The partner has to leave too before the slot can take a new proposal.
  lSecond.Invalidate();  // the slot is free again
  SyncContext lNext = InGroup(3, 1);
  EXPECT_EQ(lNext.Synchronize(200), R::SYNC_ACCEPT);
  EXPECT_EQ(lNext.GetState(), SYNC_PROPOSED);
}
