/*
 * Exercises the table that turns object and buffer addresses into LONG tokens and back. The tests
 * add an address under a class name, look it up by token and class, withdraw it and check that the
 * stale token finds nothing. A lookup can also take a reference on the object's keeper, which the
 * test then has to release. Claiming settles which component owns an object that was added
 * unclaimed. The threaded test works on the shared instance, the others on a table of their own.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <set>
#include <thread>
#include <vector>

#include "ComHandleTable.h"

namespace {

// A keeper that counts like a component.
struct FakeKeeper final : IUnknown {
  HRESULT QueryInterface(REFIID, void**) override { return E_NOINTERFACE; }
  ULONG AddRef() override { return ++mCount; }
  // Reaching 0 deletes nothing, so a keeper can live on the stack and a test can set its count by
  // hand.
  ULONG Release() override { return --mCount; }
  // Hands out the address of the count along with the object, so the count can be read without
  // calling AddRef first.
  tbcom::HandleKeeper Keeper() { return {this, &mCount}; }
  // Starts at 1 for the creator's own reference. Atomic because eight threads share one keeper in
  // the last test.
  std::atomic<ULONG> mCount{1};
};

TEST(HandleTable, ResolvesOnlyLiveTokensOfTheirClass) {
  tbcom::HandleTable lTable;
  int lPixelType = 0;
  int lFilter = 0;
  LONG lToken = lTable.Add(&lPixelType, "TbPixelType");
  ASSERT_GT(lToken, 0);
  EXPECT_EQ(lTable.Add(&lPixelType, "TbPixelType"), lToken) << "one object, one token";
  LONG lOther = lTable.Add(&lFilter, "TbRGBFilter");
  // Tokens grow with each new entry, which is what lets a stale one be told from its successor.
  EXPECT_GT(lOther, lToken);
  EXPECT_EQ(lTable.TokenOf(&lFilter), lOther);

  struct {
    const char* mName;
    LONG mToken;
    const char* mClass;
    void* mObject;
  } lCases[] = {
      {"own token", lToken, "TbPixelType", &lPixelType},
      {"zero", 0, "TbPixelType", nullptr},
      {"unknown", lOther + 1000, "TbPixelType", nullptr},
      {"negative", -lToken, "TbPixelType", nullptr},
      {"wrong class", lOther, "TbPixelType", nullptr},
      {"case of the class counts", lToken, "tbpixeltype", nullptr},
  };
  for (const auto& lCase : lCases) EXPECT_EQ(lTable.Find(lCase.mToken, lCase.mClass), lCase.mObject) << lCase.mName;

  // Withdrawn (the object was deleted): nothing, and its token never comes back.
  EXPECT_TRUE(lTable.WithdrawObject(&lPixelType));
  EXPECT_EQ(lTable.Find(lToken, "TbPixelType"), nullptr);
  EXPECT_FALSE(lTable.Withdraw(lToken));
  LONG lAgain = lTable.Add(&lPixelType, "TbPixelType");
  // Adding the same address after a withdrawal gives a fresh token, higher than any handed out so
  // far, instead of reviving the old one.
  EXPECT_GT(lAgain, lOther);
  EXPECT_EQ(lTable.Add(nullptr, "TbPixelType"), 0);
  EXPECT_EQ(lTable.Add(&lFilter, ""), 0);
  // The same address now holding another class's object: the old token is stale.
  LONG lReused = lTable.Add(&lFilter, "TbPixelConverter");
  EXPECT_NE(lReused, lOther);
  EXPECT_EQ(lTable.Find(lOther, "TbRGBFilter"), nullptr);
}

TEST(HandleTable, MemoryTokensAreNotObjects) {
  tbcom::HandleTable lTable;
  unsigned char lBuffer[640];
  // Memory entries carry a size in place of a class name, and have their own lookup and withdrawal
  // calls.
  LONG lMemory = lTable.AddMemory(lBuffer, sizeof(lBuffer));
  ASSERT_GT(lMemory, 0);
  void* lAddress = nullptr;
  std::size_t lSize = 0;
  ASSERT_TRUE(lTable.FindMemory(lMemory, &lAddress, &lSize));
  EXPECT_EQ(lAddress, lBuffer);
  EXPECT_EQ(lSize, sizeof(lBuffer));
  EXPECT_EQ(lTable.Find(lMemory, ""), nullptr);
  int lObject = 0;
  LONG lToken = lTable.Add(&lObject, "TbPixelType");
  // The separation holds both ways: an object's token is no good for a memory lookup either.
  EXPECT_FALSE(lTable.FindMemory(lToken, &lAddress, &lSize));
  EXPECT_FALSE(lTable.Withdraw(lMemory)) << "an object withdrawal leaves memory alone";
  EXPECT_TRUE(lTable.WithdrawMemory(lMemory));
  EXPECT_FALSE(lTable.FindMemory(lMemory, &lAddress, &lSize));
  EXPECT_EQ(lTable.AddMemory(nullptr, 4), 0);
}

TEST(HandleTable, GivesAReferenceOnTheKeeperOnlyWhileItLives) {
  tbcom::HandleTable lTable;
  FakeKeeper lOwner;
  int lObject = 0;
  LONG lToken = lTable.Add(&lObject, "TbPixelType", lOwner.Keeper());
  IUnknown* lKeeper = nullptr;
  ASSERT_EQ(lTable.Find(lToken, "TbPixelType", &lKeeper), &lObject);
  EXPECT_EQ(lKeeper, &lOwner);
  // One reference from the creator plus the one Find took; the Release below gives the latter
  // back.
  EXPECT_EQ(lOwner.mCount, 2u);
  lKeeper->Release();
  // In its last Release the count is 0: it is not revived.
  lOwner.mCount = 0;
  // The object is still found with a dead keeper; only the keeper pointer comes back null, and the
  // count stays at 0.
  ASSERT_EQ(lTable.Find(lToken, "TbPixelType", &lKeeper), &lObject);
  EXPECT_EQ(lKeeper, nullptr);
  EXPECT_EQ(lOwner.mCount, 0u);
  // A library-kept object has no keeper.
  int lConverter = 0;
  LONG lConverterToken = lTable.Add(&lConverter, "TbPixelConverter");
  // Preset to a non-null pointer to prove that Find overwrites it with null when there is no
  // keeper.
  lKeeper = &lOwner;
  EXPECT_EQ(lTable.Find(lConverterToken, "TbPixelConverter", &lKeeper), &lConverter);
  EXPECT_EQ(lKeeper, nullptr);
  FakeKeeper lNewOwner;
  // A keeper can be attached later to an entry that was added without one, and the token stays the
  // same.
  ASSERT_TRUE(lTable.SetKeeper(lConverterToken, lNewOwner.Keeper()));
  ASSERT_EQ(lTable.Find(lConverterToken, "TbPixelConverter", &lKeeper), &lConverter);
  EXPECT_EQ(lKeeper, &lNewOwner);
  lKeeper->Release();
  EXPECT_FALSE(lTable.SetKeeper(999999, lNewOwner.Keeper()));
  // Adding again without a keeper keeps the one named.
  lTable.Add(&lConverter, "TbPixelConverter");
  ASSERT_EQ(lTable.Find(lConverterToken, "TbPixelConverter", &lKeeper), &lConverter);
  EXPECT_EQ(lKeeper, &lNewOwner);
  lKeeper->Release();
}

TEST(HandleTable, AnObjectHasOneOwnerAndALibraryObjectNone) {
  tbcom::HandleTable lTable;
  FakeKeeper lFirst;
  FakeKeeper lSecond;
  int lNew = 0;
  int lLibrary = 0;
  LONG lNewToken = lTable.AddUnclaimed(&lNew, "TbPixelType");
  LONG lLibraryToken = lTable.Add(&lLibrary, "TbPixelConverter");
  EXPECT_EQ(lTable.OwnerOf(lNewToken), tbcom::HandleOwner::Unclaimed);
  EXPECT_FALSE(lTable.Claim(lNewToken, "TbRGBFilter", lFirst.Keeper())) << "wrong class";
  // A claim succeeds only on an unclaimed entry of the named class, or when the same keeper
  // repeats it. It moves the entry from Unclaimed to Component.
  EXPECT_TRUE(lTable.Claim(lNewToken, "TbPixelType", lFirst.Keeper()));
  EXPECT_TRUE(lTable.Claim(lNewToken, "TbPixelType", lFirst.Keeper())) << "its own owner again";
  EXPECT_FALSE(lTable.Claim(lNewToken, "TbPixelType", lSecond.Keeper())) << "a second owner";
  EXPECT_EQ(lTable.OwnerOf(lNewToken), tbcom::HandleOwner::Component);
  EXPECT_FALSE(lTable.Claim(lLibraryToken, "TbPixelConverter", lFirst.Keeper())) << "the library's";
  EXPECT_FALSE(lTable.Claim(0, "TbPixelType", lFirst.Keeper()));
  EXPECT_FALSE(lTable.Claim(lNewToken, "TbPixelType", {})) << "nobody";
}

TEST(HandleTable, StaysConsistentOnEightThreads) {
  tbcom::HandleTable& lTable = tbcom::HandleTable::Instance();
  constexpr int ROUNDS = 2000;
  std::vector<std::vector<LONG>> lTokens(8);
  // Sized before the threads start, so the element addresses used as objects never move. Thread 3
  // in round 5 uses element 3 * 2000 + 5 = 6005, so no two threads share an object.
  std::vector<int> lObjects(8 * ROUNDS);
  FakeKeeper lOwner;
  std::vector<std::thread> lThreads;
  for (int lThread = 0; lThread < 8; ++lThread) {
    // The thread number is captured by value because the loop goes on changing its own copy.
    lThreads.emplace_back([&, lThread] {
      for (int lRound = 0; lRound < ROUNDS; ++lRound) {
        int* lObject = &lObjects[lThread * ROUNDS + lRound];
        LONG lToken = lTable.Add(lObject, "TbPixelType", lOwner.Keeper());
        IUnknown* lKeeper = nullptr;
        EXPECT_EQ(lTable.Find(lToken, "TbPixelType", &lKeeper), lObject);
        if (lKeeper != nullptr) lKeeper->Release();
        // Even rounds withdraw their token, so additions and removals mix while 1000 entries per
        // thread stay behind.
        if (lRound % 2 == 0) lTable.Withdraw(lToken);
        // Each thread appends only to its own list, so the lists need no lock.
        lTokens[lThread].push_back(lToken);
      }
    });
  }
  for (std::thread& lThread : lThreads) lThread.join();
  std::set<LONG> lAll;
  for (const auto& lList : lTokens) lAll.insert(lList.begin(), lList.end());
  // A set drops duplicates, so 8 * 2000 = 16000 entries mean that every token was unique.
  EXPECT_EQ(lAll.size(), 8u * ROUNDS) << "no token given twice";
  EXPECT_GT(*lAll.begin(), 0);
  // Back at the creator's reference: each one taken by Find was released, and none was lost
  // between threads.
  EXPECT_EQ(lOwner.mCount, 1u);
  // The shared table outlives this test, while the objects vanish with the vector, so the
  // remaining addresses must be taken out.
  for (int& lObject : lObjects) lTable.WithdrawObject(&lObject);
}

}  // namespace
