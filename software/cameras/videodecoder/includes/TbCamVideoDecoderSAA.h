// The Philips SAA 7113 and SAA 7115 decoders as one camera per module ("Video Decoder - SAA
// 7115", "- SAA 7113", "- SAA 7115 - B/W Progressive"): a settings object per decoder channel
// (TbVideoSettingsSAA.h), one current channel to which the named settings, "saa_register" (raw
// chip access over the I2C bus) and the auto-switch operations go. The settings live in the
// grabber's decoder extensions; the camera keeps no element and adds no page.
//
// Choices of this implementation:
// - A channel whose decoder lies past the four chip addresses (grabber parameter 35 plus the
//   channel reaching 4), and a device that reports no video channel, are refused with 12 and
//   end the constructor.
// - A name outside the current chip's key table (the standard parameters, the SAA 7113's
//   synchronisation keys) is the camera repository's; a key of the table keeps its extension's
//   answer.
#pragma once

#include <memory>
#include <vector>

#include "TbCamVideoDecoderInputList.h"
#include "TbCameraInterface.h"
#include "TbChannel.h"
#include "TbVideoSettingsSAA.h"

class TbCamVideoDecoderSAA : public TbCameraInterface {
 public:
  static constexpr ULONG EXTENSION_TYPE_SAA7115 = 0x40;
  static constexpr ULONG CHIP_TABLE_SIZE = 4;

  TbCamVideoDecoderSAA(TbGrabber* aGrabber, const TbCameraLimits& aLimits, bool aProgressive);
  ~TbCamVideoDecoderSAA() override;

  static TbCameraLimits Limits(bool aSAA7115, bool aProgressive);
  static const TbCamVideoDecoderInputList& Inputs();
  // The progressive module is there when the grabber has block 0x10 with a parameter 1.
  static bool IsBWProgressiveModuleDetected(const TbGrabber& aGrabber);

  using TbCameraInterface::GetParameter;
  using TbCameraInterface::SetParameter;
  ULONG SetParameter(const TbString& aName, LONGLONG aValue, bool aNotifyOnly) override;
  ULONG GetParameter(const TbString& aName, LONGLONG& aValue) const override;
  ULONG ResetCamera() override;

  virtual USHORT GetChannelCount() const;
  virtual ULONG SetCurrentChannel(const TbChannel& aChannel);
  virtual ULONG GetCurrentChannel(TbChannel& aChannel) const;
  virtual ULONG SetImmediateModification(bool aValue);
  virtual ULONG GetImmediateModification(bool& aValue) const;
  virtual TbVideoSettingsSAA& GetVideoSettings() const;
  virtual ULONG AddAutoSwitchInput(UCHAR aInput);
  virtual ULONG RemoveAutoSwitchInput(UCHAR aInput);
  virtual ULONG ClearAutoSwitchInputs(UCHAR aUnused);
  virtual ULONG IsAutoSwitchInput(UCHAR aInput, bool& aAnswer) const;

  bool IsBWProgressive() const { return mProgressive; }
  bool IsUsingSAA7115() const;

 private:
  ULONG Construct();
  void RegisterSAAParameters();

  std::vector<std::unique_ptr<TbVideoSettingsSAA>> mSettings;
  TbChannel mChannel;
  bool mImmediate = false;
  bool mProgressive;
  TbCamVideoDecoderInputList mInputs;
};
