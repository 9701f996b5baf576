// The serial bridge between a program that attaches and detaches camera peers and the device's
// receive thread, which tells every describe request which ports have one.
#include <gtest/gtest.h>

#include <thread>

#include "VidletSerialBridge.h"
#include "VidletSettings.h"
#include "VidletUnit.h"
#include "VidletUnitOptions.h"

namespace {

using namespace tbhardware;

TEST(SerialBridgeThreadsTest, PortsAreAskedForWhilePeersAreAttached) {
  VidletSettings lSettings;
  lSettings.mListenSetIP = false;
  VidletUnit lUnit(lSettings);
  VidletSerialBridge& lBridge = lUnit.GetSerialBridge();
  VidletEchoPeer lEcho;
  constexpr int ROUNDS = 2000;
  std::thread lAttacher([&] {
    for (int i = 0; i < ROUNDS; ++i) {
      lBridge.SetPeer(1, &lEcho);
      lBridge.SetPeer(1, nullptr);
    }
    lBridge.SetPeer(1, &lEcho);
  });
  int lSeen = 0;
  for (int i = 0; i < ROUNDS; ++i) lSeen += lBridge.HasPort(1) ? 1 : 0;
  lAttacher.join();
  EXPECT_LE(lSeen, ROUNDS);
  EXPECT_TRUE(lBridge.HasPort(1));
  EXPECT_FALSE(lBridge.HasPort(2));
  EXPECT_FALSE(lBridge.HasPort(3));
}

}  // namespace
