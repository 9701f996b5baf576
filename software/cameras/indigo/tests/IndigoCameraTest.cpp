// The Indigo cameras on the stand-in at modules 12 and 13: the camera kind of each channel from
// the module and the inputs, the Omega and Phoenix checks, their sizes, the registration.
#include <gtest/gtest.h>

#include "IndigoTestSupport.h"
#include "TbCameraRegistry.h"
#include "TbResultCodes.h"

namespace {

using T = TbIndigoCamera;

// Each row connects a fresh device with its own inputs, builds a generic camera on it and compares
// the kinds of three channels. Where input 7 is 0 or absent, all three are expected unknown,
// whatever the other inputs say.
TEST_F(IndigoTest, CameraKindByModuleChannelAndInputs) {
  struct Case {
    UCHAR mModule;
    Inputs mInputs;
    // Expected kinds of channels 0 to 2. The last entry is unknown in each row, which checks a
    // channel number past those the modules have.
    T::CameraType mChannel[3];
  };
  // An input left out is expected to count as 0: on module 12, input 7 alone gives the same single
  // serial camera as input 7 with 11 and 12 set to 0.
  const Case lCases[] = {
      // Module 12: one channel; 11 parallel before 12 dual, else single.
      {12, {{7, 1}, {11, 1}, {12, 1}}, {T::CAMERA_TYPE_PARALLEL, T::CAMERA_TYPE_UNKNOWN, T::CAMERA_TYPE_UNKNOWN}},
      {12, {{7, 1}, {11, 0}, {12, 1}}, {T::CAMERA_TYPE_SERIAL_DUAL, T::CAMERA_TYPE_UNKNOWN, T::CAMERA_TYPE_UNKNOWN}},
      {12, {{7, 1}, {11, 0}, {12, 0}}, {T::CAMERA_TYPE_SERIAL_SINGLE, T::CAMERA_TYPE_UNKNOWN, T::CAMERA_TYPE_UNKNOWN}},
      {12, {{7, 1}}, {T::CAMERA_TYPE_SERIAL_SINGLE, T::CAMERA_TYPE_UNKNOWN, T::CAMERA_TYPE_UNKNOWN}},
      {12, {{7, 0}, {11, 1}}, {T::CAMERA_TYPE_UNKNOWN, T::CAMERA_TYPE_UNKNOWN, T::CAMERA_TYPE_UNKNOWN}},
      {12, {{11, 1}}, {T::CAMERA_TYPE_UNKNOWN, T::CAMERA_TYPE_UNKNOWN, T::CAMERA_TYPE_UNKNOWN}},
      // Module 13: channel 0 never parallel; channel 1 needs 11, dual with 13.
      {13, {{7, 1}, {11, 1}}, {T::CAMERA_TYPE_SERIAL_SINGLE, T::CAMERA_TYPE_SERIAL_SINGLE, T::CAMERA_TYPE_UNKNOWN}},
      {13, {{7, 1}, {11, 1}, {12, 1}, {13, 1}}, {T::CAMERA_TYPE_SERIAL_DUAL, T::CAMERA_TYPE_SERIAL_DUAL, T::CAMERA_TYPE_UNKNOWN}},
      {13, {{7, 1}, {11, 1}, {13, 0}}, {T::CAMERA_TYPE_SERIAL_SINGLE, T::CAMERA_TYPE_SERIAL_SINGLE, T::CAMERA_TYPE_UNKNOWN}},
      {13, {{7, 1}, {11, 0}, {13, 1}}, {T::CAMERA_TYPE_SERIAL_SINGLE, T::CAMERA_TYPE_UNKNOWN, T::CAMERA_TYPE_UNKNOWN}},
      {13, {{7, 1}, {13, 1}}, {T::CAMERA_TYPE_SERIAL_SINGLE, T::CAMERA_TYPE_UNKNOWN, T::CAMERA_TYPE_UNKNOWN}},
      {13, {{7, 0}, {11, 1}, {12, 1}}, {T::CAMERA_TYPE_UNKNOWN, T::CAMERA_TYPE_UNKNOWN, T::CAMERA_TYPE_UNKNOWN}},
      // Another module knows no Indigo camera.
      {11, {{7, 1}, {11, 1}}, {T::CAMERA_TYPE_UNKNOWN, T::CAMERA_TYPE_UNKNOWN, T::CAMERA_TYPE_UNKNOWN}},
  };
  for (const Case& lCase : lCases) {
    // Connect drops the previous grabber and device first. The camera takes the grabber's raw
    // pointer but is local to the loop body, so it is gone before the next row replaces that
    // grabber.
    ASSERT_TRUE(Connect(lCase.mModule, lCase.mInputs));
    TbIndigoCamera lCamera(mGrabber.get(), TbIndigoCamera::GenericLimits());
    // The generic camera accepts a channel without a camera: the error stays 0 even in the rows
    // whose kinds are all unknown.
    EXPECT_EQ(lCamera.GetErrorInfo(nullptr), 0u) << ErrorText(lCamera);
    for (ULONG lChannel = 0; lChannel < 3; ++lChannel) {
      EXPECT_EQ(lCamera.GetCameraType(TbChannel(lChannel, TbString())), lCase.mChannel[lChannel])
          << int(lCase.mModule) << " channel " << lChannel << " case " << (&lCase - lCases);
    }
    // Without an argument the answer is that of channel 0.
    EXPECT_EQ(lCamera.GetCameraType(), lCase.mChannel[0]);
  }
}

// Read afresh at each call: a camera plugged in is seen at once.
TEST_F(IndigoTest, KindFollowsTheInputs) {
  // The camera object is built while no input is set and is kept through the changes, so a kind
  // stored at construction would fail here.
  ASSERT_TRUE(Connect(12, {}));
  TbIndigoCamera lCamera(mGrabber.get(), TbIndigoCamera::GenericLimits());
  EXPECT_EQ(lCamera.GetCameraType(), T::CAMERA_TYPE_UNKNOWN);
  SetInput(7, 1);
  EXPECT_EQ(lCamera.GetCameraType(), T::CAMERA_TYPE_SERIAL_SINGLE);
  SetInput(11, 1);
  EXPECT_EQ(lCamera.GetCameraType(), T::CAMERA_TYPE_PARALLEL);
}

TEST_F(IndigoTest, OmegaAndPhoenixCheckTheirCamera) {
  struct Case {
    UCHAR mModule;
    Inputs mInputs;
    // Expected error code of each class, 0 where the camera is accepted.
    ULONG mOmega;
    ULONG mPhoenix;
  };
  // Omega takes a single serial camera on channel 0, Phoenix a parallel one, and a dual or absent
  // camera is refused by both. On module 13 inputs 7 and 11 mean two single cameras, so the pair
  // that suits Phoenix on module 12 suits Omega there.
  for (const Case& lCase : {Case{12, {{7, 1}, {11, 1}}, TB_RESULT_NOT_SUPPORTED, 0},
                            Case{12, {{7, 1}}, 0, TB_RESULT_NOT_SUPPORTED},
                            Case{12, {{7, 1}, {12, 1}}, TB_RESULT_NOT_SUPPORTED, TB_RESULT_NOT_SUPPORTED},
                            Case{12, {}, TB_RESULT_NOT_SUPPORTED, TB_RESULT_NOT_SUPPORTED},
                            Case{13, {{7, 1}, {11, 1}}, 0, TB_RESULT_NOT_SUPPORTED}}) {
    ASSERT_TRUE(Connect(lCase.mModule, lCase.mInputs));
    TbIndigoOmega lOmega(mGrabber.get());
    TbIndigoPhoenix lPhoenix(mGrabber.get());
    EXPECT_EQ(lOmega.GetErrorInfo(nullptr), lCase.mOmega) << ErrorText(lOmega);
    EXPECT_EQ(lPhoenix.GetErrorInfo(nullptr), lCase.mPhoenix) << ErrorText(lPhoenix);
    if (lCase.mOmega != 0) {
      EXPECT_EQ(ErrorText(lOmega), "Invalid camera detected.");
    }
    if (lCase.mPhoenix != 0) {
      EXPECT_EQ(ErrorText(lPhoenix), "Invalid camera detected.");
    }
    // Sizes and image type whatever the check found.
    USHORT lX = 0, lY = 0;
    lOmega.GetSizeX(lX);
    lOmega.GetSizeY(lY);
    EXPECT_EQ(lX, 164);
    EXPECT_EQ(lY, 128);
    lPhoenix.GetSizeX(lX);
    lPhoenix.GetSizeY(lY);
    EXPECT_EQ(lX, 320);
    EXPECT_EQ(lY, 256);
  }
}

TEST_F(IndigoTest, PixelTypesAndLimits) {
  ASSERT_TRUE(Connect(12, {{7, 1}, {11, 1}}));
  TbIndigoPhoenix lPhoenix(mGrabber.get());
  TbIndigoCamera lGeneric(mGrabber.get(), TbIndigoCamera::GenericLimits());
  // Asserted, not just expected, since the lines below index entries 3 and 9.
  ASSERT_EQ(lPhoenix.GetLimits().GetPixelTypeCount(), 10u);
  ASSERT_EQ(lGeneric.GetLimits().GetPixelTypeCount(), 10u);
  EXPECT_EQ(lPhoenix.GetLimits().GetPixelTypeID(3), 0x410002);
  // The same entry carries a different label in each class, and the blank before the first comma
  // is part of the expected text.
  EXPECT_EQ(std::string(lPhoenix.GetLimits().GetPixelTypeLabel(3).c_str_ascii()), "Grayscale 10, Packed , 1 taps");
  EXPECT_EQ(std::string(lGeneric.GetLimits().GetPixelTypeLabel(3).c_str_ascii()), "Grayscale 10 Packed");
  EXPECT_EQ(lGeneric.GetLimits().GetPixelTypeID(9), 0x10005);
  EXPECT_EQ(lGeneric.GetLimits().mMaxSizeX, 16384u);
  EXPECT_EQ(lPhoenix.GetLimits().mMaxOffsetY, 511u);
}

}  // namespace
