// The MV-D1024 camera model on the device double's camera port, reached as a host reaches it:
// through pfserial, pfcamwrap and pfcam_mv1024. On the virtual clock with a short grace, so the
// library's waits cost next to nothing while every byte keeps its wire time.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "Mfc.h"
#include "MfcDriver.h"
#include "TbErrorInfo.h"
#include "TbGrabber.h"
#include "TbPhotonFocusCamera.h"
#include "TbPhotonFocusModels.h"
#include "TbResultCodes.h"
#include "VidletDeviceDouble.h"
#include "VidletMVD1024Camera.h"
#include "Win32Clock.h"
#include "pfcam.h"
#include "pfserial.h"

inline std::string ErrorText(const TbErrorInterface& aObject) {
  TbErrorInfo lInfo;
  aObject.GetErrorInfo(&lInfo);
  return lInfo.mMessage;
}

// The camera class with its protected hooks in reach of the tests.
class TbPhotonFocusProbe : public TbPhotonFocusCamera {
 public:
  using TbPhotonFocusCamera::AddPropertyPage;
  using TbPhotonFocusCamera::InternalLoad;
  using TbPhotonFocusCamera::InternalSave;
  using TbPhotonFocusCamera::InternalUpdate;
  using TbPhotonFocusCamera::OnApply;
  using TbPhotonFocusCamera::TbPhotonFocusCamera;
};

// The limits of the three cameras by their names' number.
inline TbCameraLimits LimitsOf(int aModel) {
  switch (aModel) {
    case 28: return tbphotonfocus::MVD1024Limits(1, 20000.0);
    case 80: return tbphotonfocus::MVD1024Limits(2, 37000.0);
    default: return tbphotonfocus::MVD1024Limits(2, 57000.0);
  }
}

// One camera on its own device double and grabber.
struct PhotonFocusRig {
  explicit PhotonFocusRig(UCHAR aTaps = 1, bool aEven = false) : mPeer(2048, aTaps, aEven) {}
  tbhardware::VidletMVD1024Camera mPeer;
  tbhardware::VidletDeviceDouble mDevice{mPeer};
  TbGrabber mGrabber{mDevice, false, 0};
};

class PhotonFocusTest : public ::testing::Test {
 public:
  void SetUp() override { tbplatform::Clock::SetAutoGrace(20 * tbplatform::kMicrosecond); }
  void TearDown() override {
    TbUi::Reset();
    SetParity(2);
    tbplatform::Clock::SetAutoGrace(10 * tbplatform::kMillisecond);
  }

  // A fresh camera model in place of the one before.
  void Renew() {
    mRig = std::make_unique<PhotonFocusRig>();
    mSeen = 0;
  }
  tbhardware::VidletMVD1024Camera& Peer() { return mRig->mPeer; }
  tbhardware::VidletDeviceDouble& Device() { return mRig->mDevice; }
  TbGrabber& Grabber() { return mRig->mGrabber; }

  std::unique_ptr<TbPhotonFocusProbe> Open(int aModel = 28, bool aEven = false) {
    const std::string lName = "Photon Focus MV-D1024-" + std::to_string(aModel);
    return std::make_unique<TbPhotonFocusProbe>(&Grabber(), LimitsOf(aModel), TbString(lName), aEven);
  }
  // A 24-bit register group of the camera, low byte first.
  void Preset24(ULONG aRegister, ULONG aValue) {
    for (ULONG lByte = 0; lByte < 3; ++lByte) Peer().SetRegister(aRegister + lByte, static_cast<UCHAR>(aValue >> (8 * lByte)));
  }
  // A header whose camera gives aBits bits on aTaps taps, with aTables tables.
  void PresetHeader(UCHAR aTaps, UCHAR aBits, UCHAR aTables = 4) {
    std::vector<UCHAR> lHeader = tbhardware::VidletMVD1024Camera::DefaultHeader(aTaps);
    lHeader[9] = static_cast<UCHAR>((aTaps << 4) | aBits);
    lHeader[12] = static_cast<UCHAR>((aTables << 4) | (lHeader[12] & 0x0F));
    Peer().SetHeader(lHeader);
  }
  // What reached the camera since the last call.
  std::vector<UCHAR> TakeReceived() {
    const std::vector<UCHAR> lAll = Peer().GetReceived();
    std::vector<UCHAR> lNew(lAll.begin() + static_cast<std::ptrdiff_t>(std::min(mSeen, lAll.size())), lAll.end());
    mSeen = lAll.size();
    return lNew;
  }
  // The writes begun among received bytes, by register.
  static std::vector<ULONG> WritesIn(const std::vector<UCHAR>& aBytes) {
    std::vector<ULONG> lWrites;
    for (UCHAR lByte : aBytes) {
      if ((lByte & 0xC0) == 0x40) lWrites.push_back(lByte & 0x3F);
    }
    return lWrites;
  }
  static bool Writes(const std::vector<UCHAR>& aBytes, ULONG aRegister) {
    const std::vector<ULONG> lWrites = WritesIn(aBytes);
    return std::find(lWrites.begin(), lWrites.end(), aRegister) != lWrites.end();
  }

  tbplatform::VirtualClockScope mClock{tbplatform::ClockMode::VirtualAuto};
  std::unique_ptr<PhotonFocusRig> mRig = std::make_unique<PhotonFocusRig>();
  size_t mSeen = 0;
};

// Registers of the MV-D1024 that the tests look at.
inline constexpr ULONG MV_MODE = 6;
inline constexpr ULONG MV_FLAGS = 7;
inline constexpr ULONG MV_HOLD = 14;
inline constexpr ULONG MV_EXPOSURE = 15;
inline constexpr ULONG MV_FRAME = 21;
inline constexpr ULONG MV_LINE_PAUSE = 32;
