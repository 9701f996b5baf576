#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "TestRepository.h"

namespace {

// Two grab threads read their device's settings at once: every read gets the value, and the
// hooks, which never nest, are not run by two threads at once (ThreadSanitizer watches the
// repository's flag and the hook's own counter).
TEST(ParameterThreadsTest, ConcurrentReadsGetTheirValues) {
  TestRepository lRepository;
  ASSERT_EQ(lRepository.AddParameter("count", TB_PARAMETER_INT, 0, 100, 1u, 4), 0u);
  constexpr int READS = 2000;
  std::vector<int> lWrong(2, 0);
  std::vector<std::thread> lThreads;
  for (int lThread = 0; lThread < 2; ++lThread) {
    lThreads.emplace_back([&, lThread] {
      for (int lRead = 0; lRead < READS; ++lRead) {
        LONGLONG lValue = -1;
        if (lRepository.GetParameter(1u, lValue) != 0u || lValue != 4) ++lWrong[lThread];
      }
    });
  }
  for (std::thread& lThread : lThreads) lThread.join();
  EXPECT_EQ(lWrong[0], 0);
  EXPECT_EQ(lWrong[1], 0);
  EXPECT_GT(lRepository.mGetCalls, 0);
  EXPECT_LE(lRepository.mGetCalls, 2 * READS);
}

}  // namespace
