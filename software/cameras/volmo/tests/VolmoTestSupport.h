// The Volmo cameras against the Skelvor 2 camera model on the device double, and a camera of
// the Volmo base alone (one or two taps, no settings of its own) for what every model shares.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "CameraTestSupport.h"
#include "TbCameraLimits.h"
#include "TbResultCodes.h"
#include "TbStartingLimits.h"
#include "TbVolmoCamera.h"
#include "VidletVolmoSkelvor2Model.h"

// The messages shown since the last call.
inline std::vector<std::string> TakeMessages() {
  std::vector<std::string> lTexts;
  for (const TbPrompt& lPrompt : TbUi::TakePrompts()) {
    if (lPrompt.mKind == TbPromptKind::MessageBox) lTexts.push_back(lPrompt.mText);
  }
  return lTexts;
}

// The base's behaviour with nothing of a model around it.
class TbVolmoBaseCamera : public TbVolmoCamera {
 public:
  TbVolmoBaseCamera(TbGrabber* aGrabber, UCHAR aTaps) : TbVolmoCamera(aGrabber, Limits(aTaps)) {}
  ULONG LocalUpdate(bool) const override { return TB_RESULT_OK; }
  using TbVolmoCamera::ReadAnswer;

 private:
  static TbCameraLimits Limits(UCHAR aTaps) {
    TbCameraLimits lLimits = tbcamlib::StartingLimits(true);
    lLimits.mMaxSizeX = 8192;
    lLimits.mMaxSizeY = 16384;
    lLimits.mMaxTapQuantity = aTaps;
    lLimits.AddPixelTypeInfo(TbString("Grayscale 8, 1 taps"), 0x10001, 1);
    lLimits.AddPixelTypeInfo(TbString("Grayscale 10, 1 taps"), 0x10002, 1);
    return lLimits;
  }
};

class VolmoTest : public CameraModelTest<tbhardware::VidletVolmoSkelvor2Model> {
 protected:
  // Breaks the device's serial link; the code its serial calls then fail with.
  ULONG FailDevice() {
    mDevice.SetSerialFailure(true);
    return mDevice.ResetAnswerQueue(1);
  }
};
