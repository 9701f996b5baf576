// The base of every camera object: the standard camera parameters (TbCameraParameters.h) with
// ranges from the model's limits, the public operations hosts call, and the protected hooks
// through which a plug-in customises them.
//
// A host works through the public operations only: SaveToXML runs InternalSave, LoadFromXML
// InternalLoad, UpdateToCamera InternalUpdate, ShowDialog builds a property sheet with
// AddPropertyPage and each page applies itself through OnApply. A model's overrides call the
// base version first (InternalSave, InternalLoad, AddPropertyPage); its InternalUpdate runs
// its own LocalUpdate first and the base InternalUpdate after it; its OnApply hands every page
// it did not create to the base. Nothing here throws.
//
// Choices of this implementation:
// - The camera's element is the "camera" element under the current element whose "type" is
//   the registered model name (parameter 21) and whose "name" is the name of the device entry
//   the grabber's device was connected with (empty before any connection). A document may hold
//   several "camera" elements, one per device and model: SaveToXML replaces only this camera's
//   own (appending it when there is none) and runs InternalSave inside it; LoadFromXML goes into
//   its own element (9 when there is none) and runs InternalLoad. Both leave the cursor where
//   it was.
// - The base InternalSave and InternalLoad keep the standard parameters (and the Camera Link
//   signal settings) as parameter elements inside the camera element. Model parameters (those
//   with automatic identifiers) are left out: their values live in the model's members and its
//   own element carries them.
// - The base InternalUpdate writes the standard parameters to the grabber (size, offsets,
//   decimation, pixel depth and format flags, taps, line scan) and, when the grabber is
//   connected and not a multicast slave, sends them to the device (TbGrabber::SaveConfig); a
//   camera with the LVDS GPIO switch (TbCameraLVDS) also writes it to the device (register
//   0x5C, TbGrabberRegisters.h). The pixel depth is the type's bit size, or its whole bytes for
//   the colour line formats, whose bit size is one sample's.
// - The base InternalUpdate refuses a pixel type the image library does not know (28) rather
//   than guess a depth for the grabber.
// - The standard setters check against the camera's limits as they stand at that moment: a
//   model may change GetLimits() in place, and the next write (and range query) of a parameter
//   whose limits changed takes the new range. A range a model set itself (DescribeGain) stays
//   until the limits behind it change. A synchronisation mode the model does not support and an
//   image type it does not support give 18. The pixel type is not checked against the list
//   (SupportsPixelType answers that).
// - Binning takes the decimation block range. The gain and offset channels are those of
//   mGainQuantity, numbered from 1; their names are "Gain" and "Offset" followed by the
//   channel letter (A for 1).
// - The generic property page is a TbParameterRepositoryPage over the camera.
// - ShowDialog shows the sheet "Camera Configuration" (a TbPropertySheet, so a model may give it
//   an advanced page) with the pages of AddPropertyPage and
//   deletes them when the sheet closes: 0 when the user accepted, 1 when cancelled.
#pragma once

#include <utility>
#include <vector>

#include "TbCameraLimits.h"
#include "TbCameraParameters.h"
#include "TbGrabber.h"
#include "TbPersistentRepository.h"
#include "TbRGBFilter.h"
#include "Win32Types.h"

class TbChannel;
class TbImageBuffer;
class TbXMLDocument;

class TbCameraInterface : public TbPersistentRepository {
 public:
  TbCameraInterface(TbGrabber* aGrabber, const TbCameraLimits& aLimits);
  ~TbCameraInterface() override;
  TbCameraInterface(const TbCameraInterface&) = delete;
  TbCameraInterface& operator=(const TbCameraInterface&) = delete;

  virtual ULONG SaveToXML(TbXMLDocument& aDocument) const;
  virtual ULONG LoadFromXML(TbXMLDocument& aDocument);
  virtual TbGrabber& GetGrabber() const;
  virtual const TbCameraLimits& GetLimits() const;
  virtual ULONG UpdateToCamera(bool aFlag) const;
  // Writes every camera setting to the camera; the base has nothing to send.
  virtual ULONG LocalUpdate(bool aFlag) const;
  virtual ULONG ShowDialog(void* aParent);
  virtual bool SupportsPixelType(const LONGLONG& aPixelType, UCHAR aTaps) const;
  // The pixel type of the images the grabber delivers for the current settings.
  virtual ULONG GetEffectivePixelType(LONGLONG& aPixelType) const;
  // Sizes the buffer for the current size and effective pixel type.
  virtual ULONG SetupBuffer(TbImageBuffer& aBuffer) const;
  // The colour filter for display, bitmaps and conversion.
  virtual TbRGBFilter& GetRGBFilter() const;
  virtual ULONG ResetCamera();

 protected:
  virtual ULONG InternalUpdate(bool aFlag) const;
  virtual ULONG InternalSave(TbXMLDocument& aDocument) const;
  virtual ULONG InternalLoad(TbXMLDocument& aDocument);
  virtual ULONG AddPropertyPage(void* aSheet);

 public:
  // A page's OnOK applies itself through the camera interface; pages of the base are applied
  // here.
  virtual ULONG OnApply(void* aPage);

 protected:
  // Every write and range query first takes the limits as they stand now.
  using TbPersistentRepository::GetParameterRangeByIndex;
  using TbPersistentRepository::SetParameterByIndex;
  ULONG SetParameterByIndex(ULONG aIndex, LONGLONG aValue, bool aNotifyOnly) override;
  ULONG SetParameterByIndex(ULONG aIndex, double aValue, bool aNotifyOnly) override;
  ULONG GetParameterRangeByIndex(ULONG aIndex, double& aMinimum, double& aMaximum) const override;
  ULONG GetParameterRangeByIndex(ULONG aIndex, LONGLONG& aMinimum, LONGLONG& aMaximum) const override;

  ULONG OnParameterGet(ULONG aIndex, ULONG aIdentifier, const TbString& aName) override;
  ULONG OnParameterSet(ULONG aIndex, ULONG aIdentifier, const TbString& aName, bool aNotifyOnly,
                       const TbString& aValueText, LONGLONG aValue, double aRealValue) override;
  ULONG OnParameterChanged(ULONG aIndex, ULONG aIdentifier, const TbString& aName,
                           const TbString& aValueText, LONGLONG aValue, double aRealValue) override;

 public:
  // The camera's own copy of the limits, writable in place by the model.
  TbCameraLimits& GetLimits() { return mLimits; }

  // --- acquisition through the camera's grabber ---
  ULONG Grab(const TbChannel& aChannel, TbImageBuffer& aBuffer, ULONG aFlags) {
    return GetGrabber().Grab(aChannel, aBuffer, aFlags);
  }
  // Virtual: a camera that must pause a grab around its update remembers how it was begun.
  virtual ULONG StartGrabbing(const TbChannel& aChannel, TbImageBuffer& aBuffer, ULONG aFlags) {
    return GetGrabber().StartGrabbing(aChannel, aBuffer, aFlags);
  }
  ULONG StopGrabbing(const TbChannel& aChannel) { return GetGrabber().StopGrabbing(aChannel); }
  bool IsStarted(const TbChannel& aChannel) const { return GetGrabber().IsStarted(aChannel); }

  // --- the standard parameters (setters pass false as the trailing flag) ---
  ULONG SetSizeX(ULONG aValue) { return SetParameter(TB_CAMERA_SIZE_X, aValue, false); }
  ULONG GetSizeX(USHORT& aValue) const { return GetParameter(TB_CAMERA_SIZE_X, aValue); }
  ULONG SetSizeY(ULONG aValue) { return SetParameter(TB_CAMERA_SIZE_Y, aValue, false); }
  ULONG GetSizeY(USHORT& aValue) const { return GetParameter(TB_CAMERA_SIZE_Y, aValue); }
  ULONG SetOffsetX(ULONG aValue) { return SetParameter(TB_CAMERA_OFFSET_X, aValue, false); }
  ULONG GetOffsetX(USHORT& aValue) const { return GetParameter(TB_CAMERA_OFFSET_X, aValue); }
  ULONG SetOffsetY(ULONG aValue) { return SetParameter(TB_CAMERA_OFFSET_Y, aValue, false); }
  ULONG GetOffsetY(USHORT& aValue) const { return GetParameter(TB_CAMERA_OFFSET_Y, aValue); }
  ULONG SetDecimationX(USHORT aValue) { return SetParameter(TB_CAMERA_DECIMATION_X, aValue, false); }
  ULONG SetDecimationY(USHORT aValue) { return SetParameter(TB_CAMERA_DECIMATION_Y, aValue, false); }
  ULONG SetBinningX(USHORT aValue) { return SetParameter(TB_CAMERA_BINNING_X, aValue, false); }
  ULONG GetBinningX(USHORT& aValue) const { return GetParameter(TB_CAMERA_BINNING_X, aValue); }
  ULONG SetBinningY(USHORT aValue) { return SetParameter(TB_CAMERA_BINNING_Y, aValue, false); }
  ULONG GetBinningY(USHORT& aValue) const { return GetParameter(TB_CAMERA_BINNING_Y, aValue); }
  ULONG SetPixelType(LONGLONG aValue) { return SetParameter(TB_CAMERA_PIXEL_TYPE, aValue, false); }
  ULONG GetPixelType(LONGLONG& aValue) const { return GetParameter(TB_CAMERA_PIXEL_TYPE, aValue); }
  ULONG SetTapQuantity(UCHAR aValue) { return SetParameter(TB_CAMERA_TAP_QUANTITY, aValue, false); }
  ULONG GetTapQuantity(UCHAR& aValue) const { return GetParameter(TB_CAMERA_TAP_QUANTITY, aValue); }
  ULONG SetImageType(ULONG aValue) { return SetParameter(TB_CAMERA_IMAGE_TYPE, aValue, false); }
  ULONG SetSynchronizationMode(ULONG aValue) {
    return SetParameter(TB_CAMERA_SYNCHRONIZATION_MODE, aValue, false);
  }
  ULONG GetSynchronizationMode(ULONG& aValue) const {
    return GetParameter(TB_CAMERA_SYNCHRONIZATION_MODE, aValue);
  }
  ULONG SetExposureTime(ULONG aValue) { return SetParameter(TB_CAMERA_EXPOSURE_TIME, aValue, false); }
  ULONG GetExposureTime(ULONG& aValue) const { return GetParameter(TB_CAMERA_EXPOSURE_TIME, aValue); }
  ULONG SetFrameRate(double aValue) { return SetParameter(TB_CAMERA_FRAME_RATE, aValue, false); }
  ULONG GetFrameRate(double& aValue) const { return GetParameter(TB_CAMERA_FRAME_RATE, aValue); }
  ULONG SetDigitalShift(USHORT aValue) { return SetParameter(TB_CAMERA_DIGITAL_SHIFT, aValue, false); }
  ULONG GetDigitalShift(USHORT& aValue) const { return GetParameter(TB_CAMERA_DIGITAL_SHIFT, aValue); }
  ULONG SetTestPattern(USHORT aValue) { return SetParameter(TB_CAMERA_TEST_PATTERN, aValue, false); }
  ULONG GetTestPattern(USHORT& aValue) const { return GetParameter(TB_CAMERA_TEST_PATTERN, aValue); }
  ULONG SetImageFlip(bool aValue) { return SetParameter(TB_CAMERA_IMAGE_FLIP, aValue, false); }
  ULONG GetImageFlip(bool& aValue) const { return GetParameter(TB_CAMERA_IMAGE_FLIP, aValue); }
  ULONG SetBlackLevel(USHORT aValue) { return SetParameter(TB_CAMERA_BLACK_LEVEL, aValue, false); }
  ULONG GetBlackLevel(USHORT& aValue) const { return GetParameter(TB_CAMERA_BLACK_LEVEL, aValue); }
  ULONG SetModelFlag(bool aValue) { return SetParameter(TB_CAMERA_MODEL_FLAG, aValue, false); }
  // aFlag is one of TbPixelConverter's FLAG_BAYER_ layouts; stops at the first failure.
  ULONG SetBayerFilter(ULONG aFlag, bool aEnabled);
  ULONG SetGain(USHORT aChannel, LONG aValue) { return SetParameter(TB_CAMERA_GAIN + aChannel, aValue, false); }
  ULONG GetGain(USHORT aChannel, SHORT& aValue) const { return GetParameter(TB_CAMERA_GAIN + aChannel, aValue); }
  ULONG GetGain(USHORT aChannel, USHORT& aValue) const { return GetParameter(TB_CAMERA_GAIN + aChannel, aValue); }
  ULONG SetOffset(USHORT aChannel, LONG aValue) { return SetParameter(TB_CAMERA_OFFSET + aChannel, aValue, false); }
  ULONG GetOffset(USHORT aChannel, SHORT& aValue) const { return GetParameter(TB_CAMERA_OFFSET + aChannel, aValue); }
  // The range of a channel's gain or offset, then (only when that succeeded) its description.
  ULONG DescribeGain(USHORT aChannel, const TbString& aDescription, LONGLONG aMinimum, LONGLONG aMaximum) {
    return Describe(TB_CAMERA_GAIN + aChannel, aDescription, aMinimum, aMaximum);
  }
  ULONG DescribeOffset(USHORT aChannel, const TbString& aDescription, LONGLONG aMinimum, LONGLONG aMaximum) {
    return Describe(TB_CAMERA_OFFSET + aChannel, aDescription, aMinimum, aMaximum);
  }

 private:
  ULONG Describe(ULONG aIdentifier, const TbString& aDescription, LONGLONG aMinimum, LONGLONG aMaximum) {
    ULONG lResult = SetParameterRange(aIdentifier, aMinimum, aMaximum);
    if (lResult == 0) lResult = SetParameterDescription(aIdentifier, aDescription);
    return lResult;
  }
  // The range of one standard parameter as the limits give it.
  struct LimitRange {
    ULONG mIdentifier;
    LONGLONG mMinimum;
    LONGLONG mMaximum;
    bool operator==(const LimitRange&) const = default;
  };
  static std::vector<LimitRange> LimitRanges(const TbCameraLimits& aLimits);
  ULONG AddStandardParameters();
  // Gives the parameters whose limits changed since they were last applied their new range.
  void ApplyLimits() const;
  std::vector<std::pair<ULONG, ULONG>> HideModelParameters() const;
  // The "name" and "type" of this camera's element; enters that element when there is one.
  void GetElementKey(TbString& aName, TbString& aType) const;
  ULONG GotoOwnElement(TbXMLDocument& aDocument) const;
  void RestoreModelParameters(const std::vector<std::pair<ULONG, ULONG>>& aSaved) const;

  TbGrabber* mGrabber;
  TbCameraLimits mLimits;
  // The ranges the parameters carry now, and the frame-rate range.
  mutable std::vector<LimitRange> mAppliedRanges;
  mutable std::pair<double, double> mAppliedFrameRates{0.0, 0.0};
  mutable bool mApplyingLimits = false;
  mutable TbRGBFilter mRGBFilter;
};
