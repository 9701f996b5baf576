// A device whose camera port leads straight to the scripted JAI camera, without a network:
// what the camera classes see of a TbDevice, on the virtual clock with a short grace so the
// protocol's waits cost next to nothing.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <deque>
#include <string>
#include <vector>

#include "Mfc.h"
#include "MfcDriver.h"
#include "TbDevice.h"
#include "TbErrorInfo.h"
#include "TbGrabber.h"
#include "TbParameterAccess.h"
#include "TbCVA33CLPage.h"
#include "TbJAICVA33CL.h"
#include "TbParameterRepositoryPage.h"
#include "TbResultCodes.h"
#include "VidletJAIAsciiPeer.h"
#include "Win32Clock.h"

class TbPeerDevice : public TbDevice, private tbhardware::VidletSerialReply {
 public:
  explicit TbPeerDevice(tbhardware::VidletSerialPeer& aPeer) : mPeer(aPeer) {}

  bool IsConnected() const override { return mConnectedFlag; }
  ULONG ConfigPort(ULONG aPort, const TbString& aConfig) override {
    mPortConfig = std::to_string(aPort) + ":" + aConfig.c_str_ascii();
    return TB_RESULT_OK;
  }
  ULONG ResetAnswerQueue(ULONG) override {
    mQueue.clear();
    return TB_RESULT_OK;
  }
  ULONG SendCommand(ULONG aPort, const void* aData, UINT aSize, ULONG) override {
    if (mFailSend) return SetErrorInfo("The device refused the command", TB_RESULT_DEVICE_ERROR, __FILE__, __LINE__, 0);
    if (aPort != 1) return TB_RESULT_INVALID_ARGUMENT;
    mPeer.OnBytes(static_cast<const UCHAR*>(aData), aSize, *this);
    return TB_RESULT_OK;
  }
  ULONG GetAnswerQueueSize(ULONG) override { return static_cast<ULONG>(mQueue.size()); }
  ULONG ReceiveAnswer(ULONG, void* aBuffer, UINT* aSize, ULONG, UCHAR) override {
    const UINT lCount = std::min<UINT>(*aSize, static_cast<UINT>(mQueue.size()));
    for (UINT i = 0; i < lCount; ++i) {
      static_cast<UCHAR*>(aBuffer)[i] = mQueue.front();
      mQueue.pop_front();
    }
    *aSize = lCount;
    return lCount == 0 ? TB_RESULT_TIMEOUT : TB_RESULT_OK;
  }

  void SetMulticastSlave(bool aSlave) {
    SetParameter(TbDevice::ID_TRANSMISSION_MODE, static_cast<ULONG>(aSlave ? 1 : 0), false);
    SetParameter(TbDevice::ID_MULTICAST_MASTER, false, false);
  }

  std::string mPortConfig;
  bool mConnectedFlag = false;
  bool mFailSend = false;

 private:
  void Send(const std::vector<UCHAR>& aBytes, ULONG) override { mQueue.insert(mQueue.end(), aBytes.begin(), aBytes.end()); }

  tbhardware::VidletSerialPeer& mPeer;
  std::deque<UCHAR> mQueue;
};

inline std::string ErrorText(const TbErrorInterface& aObject) {
  TbErrorInfo lInfo;
  aObject.GetErrorInfo(&lInfo);
  return lInfo.mMessage;
}

// A camera that answers every query of the CV-A33CL's constructor.
inline void PresetCamera(tbhardware::VidletJAIAsciiPeer& aPeer) {
  const std::pair<const char*, int> lValues[] = {
      {"BA", 1}, {"GA", 5}, {"BL", 10}, {"WS", 1}, {"WX", 8}, {"WY", 4}, {"WW", 655}, {"WH", 400}, {"TR", 1},
      {"AT", 100}, {"TI", 1}, {"TP", 0}, {"SM", 0}, {"SH", 2}, {"PE", 100}};
  for (const auto& lValue : lValues) aPeer.Preset(lValue.first, lValue.second);
}

class JAICameraTest : public ::testing::Test {
 protected:
  void SetUp() override {
    tbplatform::Clock::SetAutoGrace(20 * tbplatform::kMicrosecond);
    PresetCamera(mPeer);
  }
  void TearDown() override {
    TbUi::Reset();
    tbplatform::Clock::SetAutoGrace(10 * tbplatform::kMillisecond);
  }

  tbplatform::VirtualClockScope mClock{tbplatform::ClockMode::VirtualAuto};
  tbhardware::VidletJAIAsciiPeer mPeer;
  TbPeerDevice mDevice{mPeer};
  TbGrabber mGrabber{mDevice, false, 0};
};
