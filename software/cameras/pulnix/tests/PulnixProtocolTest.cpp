// The register protocol against the register-bank camera model: the bytes of each transfer,
// the cache per bank and register, and read-backs that fail or differ.
#include "PulnixTestSupport.h"
#include "TbPulnixProtocol.h"
#include "VidletPulnixRegisterCamera.h"

namespace {

using tbhardware::VidletBytes;
using tbhardware::VidletSerialFault;

class PulnixProtocolTest : public PulnixCameraTest<tbhardware::VidletPulnixRegisterCamera> {
 protected:
  TbPulnixProtocol mProtocol{mDevice, TbString("8N1-9600")};
};

TEST_F(PulnixProtocolTest, BankSelection) {
  ASSERT_TRUE(mProtocol.IsPortConnected());
  EXPECT_EQ(mDevice.GetPortConfig(1), "8N1-9600");
  EXPECT_EQ(mProtocol.SelectBank(0), TB_RESULT_INVALID_ARGUMENT);
  EXPECT_EQ(mProtocol.SelectBank(5), TB_RESULT_INVALID_ARGUMENT);
  EXPECT_TRUE(mPeer.GetReceived().empty());
  EXPECT_EQ(mProtocol.SelectBank(4), 0u);
  EXPECT_EQ(mPeer.GetActiveBank(), 4);
  EXPECT_EQ(mProtocol.GetBank(), 4);
  EXPECT_EQ(mProtocol.SelectBank(1), 0u);
  EXPECT_EQ(mPeer.GetReceived(), (VidletBytes{0xAB, 0xA8}));
  UCHAR lBank = 0;
  EXPECT_EQ(mProtocol.QueryBank(lBank), 0u);
  EXPECT_EQ(lBank, 1);
}

// A write sends register | 0x40, the value and the bank, then reads the register back; a value
// the camera is known to hold is not sent again until the cache is emptied.
TEST_F(PulnixProtocolTest, WriteReadsBackAndIsCached) {
  ASSERT_EQ(mProtocol.SelectBank(2), 0u);
  mPeer.ClearReceived();
  EXPECT_EQ(mProtocol.WriteRegister(0x07, 0x35), 0u);
  EXPECT_EQ(mPeer.GetReceived(), (VidletBytes{0x47, 0x35, 0xA9, 0x07, 0xA9}));
  EXPECT_EQ(mPeer.Register(2, 0x07), 0x35);
  EXPECT_EQ(mPeer.Register(1, 0x07), 0x40);
  mPeer.ClearReceived();
  EXPECT_EQ(mProtocol.WriteRegister(0x07, 0x35), 0u);
  EXPECT_TRUE(mPeer.GetReceived().empty());
  mProtocol.ClearCache();
  EXPECT_EQ(mProtocol.WriteRegister(0x07, 0x35), 0u);
  EXPECT_EQ(mPeer.GetReceived().size(), 5u);
}

// A read-back that differs gives 19 and leaves the camera's value in the cache: the same
// write goes out again, the camera's value does not.
TEST_F(PulnixProtocolTest, ReadBackThatDiffers) {
  ASSERT_EQ(mProtocol.SelectBank(1), 0u);
  EXPECT_EQ(mProtocol.WriteRegister(0x07, 0xC0), TB_RESULT_NETWORK_ERROR);  // bit 7 stays 0
  EXPECT_EQ(mPeer.Register(1, 0x07), 0x40);
  mPeer.ClearReceived();
  EXPECT_EQ(mProtocol.WriteRegister(0x07, 0xC0), TB_RESULT_NETWORK_ERROR);
  EXPECT_EQ(mPeer.GetReceived().size(), 5u);
  mPeer.ClearReceived();
  EXPECT_EQ(mProtocol.WriteRegister(0x07, 0x40), 0u);
  EXPECT_TRUE(mPeer.GetReceived().empty());
}

// A read whose byte does not come gives the device's time-out; the caller's byte and the cache
// keep what they held.
TEST_F(PulnixProtocolTest, ReadThatTimesOut) {
  ASSERT_EQ(mProtocol.SelectBank(1), 0u);
  UCHAR lValue = 0;
  ASSERT_EQ(mProtocol.ReadRegister(0x03, lValue), 0u);
  EXPECT_EQ(lValue, 0xFF);
  mPeer.Preset(1, 0x03, 0x11);
  mPeer.AddFault(VidletSerialFault::On(VidletBytes{0x03, 0xA8}).NoAnswer().Times(1));
  lValue = 0x5A;
  EXPECT_EQ(mProtocol.ReadRegister(0x03, lValue), TB_RESULT_TIMEOUT);
  EXPECT_EQ(lValue, 0x5A);
  mPeer.ClearReceived();
  EXPECT_EQ(mProtocol.WriteRegister(0x03, 0xFF), 0u);  // the cache still holds 0xFF
  EXPECT_TRUE(mPeer.GetReceived().empty());
  // A write whose read-back times out reports it and is not cached.
  mPeer.AddFault(VidletSerialFault::On(VidletBytes{0x02, 0xA8}).NoAnswer().Times(1));
  EXPECT_EQ(mProtocol.WriteRegister(0x02, 0x12), TB_RESULT_TIMEOUT);
  EXPECT_EQ(mPeer.Register(1, 0x02), 0x12);
  mPeer.ClearReceived();
  EXPECT_EQ(mProtocol.WriteRegister(0x02, 0x12), 0u);
  EXPECT_EQ(mPeer.GetReceived().size(), 5u);
}

// Banks of different contents: a value known in one bank says nothing of another, so after a
// bank change the write reaches the new bank.
TEST_F(PulnixProtocolTest, CacheKeepsBanksApart) {
  mPeer.Preset(1, 0x01, 0x11);
  mPeer.Preset(2, 0x01, 0x22);
  ASSERT_EQ(mProtocol.SelectBank(1), 0u);
  UCHAR lValue = 0;
  ASSERT_EQ(mProtocol.ReadRegister(0x01, lValue), 0u);
  EXPECT_EQ(lValue, 0x11);
  ASSERT_EQ(mProtocol.SelectBank(2), 0u);
  EXPECT_EQ(mProtocol.WriteRegister(0x01, 0x11), 0u);
  EXPECT_EQ(mPeer.Register(2, 0x01), 0x11);
  ASSERT_EQ(mProtocol.SelectBank(1), 0u);
  mPeer.ClearReceived();
  EXPECT_EQ(mProtocol.WriteRegister(0x01, 0x11), 0u);
  EXPECT_TRUE(mPeer.GetReceived().empty());
}

// A port that could not be set up refuses every register operation.
TEST_F(PulnixProtocolTest, PortThatCouldNotBeSetUp) {
  mDevice.SetSerialFailure(true);
  TbPulnixProtocol lProtocol(mDevice, TbString("8N1-9600"));
  mDevice.SetSerialFailure(false);
  EXPECT_FALSE(lProtocol.IsPortConnected());
  UCHAR lValue = 0;
  EXPECT_EQ(lProtocol.SelectBank(1), TB_RESULT_NOT_CONNECTED);
  EXPECT_EQ(lProtocol.WriteRegister(1, 1), TB_RESULT_NOT_CONNECTED);
  EXPECT_EQ(lProtocol.ReadRegister(1, lValue), TB_RESULT_NOT_CONNECTED);
  EXPECT_TRUE(mPeer.GetReceived().empty());
}

}  // namespace
