/*
 * Checks that debug output reaches an installed sink in call order, with a null text arriving as
 * an empty one.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Win32Trace.h"

TEST(TraceTest, SinkReceivesEveryTextAndCanBeRestored) {
  std::vector<std::string> lSeen;
  auto lPrevious = tbplatform::SetTraceSink([&](const std::string& aText) { lSeen.push_back(aText); });
  OutputDebugString("first\n");
  OutputDebugStringA(nullptr);
  tbplatform::TraceF("%s - return %u\n", "TbThing::Do", 30u);
  // Restored before lSeen goes away, since the sink refers to it.
  tbplatform::SetTraceSink(lPrevious);
  OutputDebugString("not seen\n");
  ASSERT_EQ(lSeen.size(), 3u);
  EXPECT_EQ(lSeen[0], "first\n");
  EXPECT_EQ(lSeen[1], "");
  EXPECT_EQ(lSeen[2], "TbThing::Do - return 30\n");
}
