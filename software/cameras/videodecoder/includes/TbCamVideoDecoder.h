// The TI TVP5145 analog video decoder as a camera ("Video Decoder - TVP5145", device modules 2
// and 7): which of the chip's 24 inputs is digitised, the video standard, operating mode,
// colour killer, luminance and trap filters, the picture adjustments and the device's
// automatic cropping. The values live in members; InternalUpdate writes them to the chip at
// 0x5C through a register access of VideoDecoderInterface.h (the I2C bus when the device
// describes one, else the video controller), and only the two input registers are skipped
// when the chip already holds them.
//
// Choices of this implementation:
// - The component inputs 22 and 23 write input mode 1 with input select 4 and 7, and read
//   back from the same pair, so a restarted camera finds them again.
// - A video page position outside the module's input list (the current source is not on the
//   list) keeps the current source.
// - On a multicast slave the pages are shown and applied, but nothing reaches the chip.
#pragma once

#include <memory>

#include "TbCamVideoDecoderInputList.h"
#include "TbCameraInterface.h"
#include "VideoDecoderInterface.h"

class TbRS170Page;
class TbRS170ImageSettings;

class TbCamVideoDecoder : public TbCameraInterface {
 public:
  static constexpr UCHAR CHIP_ADDRESS = 0x5C;
  static constexpr UCHAR SOURCE_COUNT = 24;

  TbCamVideoDecoder(TbGrabber* aGrabber, const TbCameraLimits& aLimits,
                    const TbCamVideoDecoderInputList& aInputs, bool aFlag);
  explicit TbCamVideoDecoder(TbGrabber* aGrabber);
  ~TbCamVideoDecoder() override;

  // The model's limits, and every input of the chip.
  static TbCameraLimits Limits();
  static const TbCamVideoDecoderInputList& AllInputs();
  // The inputs module aModule offers (module 2: four of them).
  static TbCamVideoDecoderInputList InputsOfModule(UCHAR aModule);
  // The input mode (register 0x20) and select (register 0x00) of a source, and the source of
  // a pair as the chip holds it (0 for a pair no source writes).
  static void RegistersOfSource(UCHAR aSource, UCHAR& aMode, UCHAR& aSelect);
  static UCHAR SourceOfRegisters(UCHAR aMode, UCHAR aSelect);
  // The chip's codes: threshold -18..-30 dB to 0..31, hue in degrees to a signed byte.
  static UCHAR ThresholdCode(char aThreshold);
  static UCHAR HueCode(int aHue);

  virtual ULONG SetVideoSource(UCHAR aSource, bool aUpdate);
  virtual ULONG GetVideoSource(UCHAR& aSource) const;
  virtual ULONG SetVideoMode(UCHAR aMode);
  virtual ULONG GetVideoMode(UCHAR& aMode) const;
  virtual ULONG SetOperatingMode(UCHAR aMode);
  virtual ULONG GetOperatingMode(UCHAR& aMode) const;
  virtual ULONG SetColorKiller(UCHAR aValue);
  virtual ULONG GetColorKiller(UCHAR& aValue) const;
  virtual ULONG SetColorKillerThreshold(char aValue);
  virtual ULONG GetColorKillerThreshold(char& aValue) const;
  virtual ULONG SetLuminanceFilter(UCHAR aValue);
  virtual ULONG GetLuminanceFilter(UCHAR& aValue) const;
  virtual ULONG SetTrapFilterSelect(UCHAR aValue);
  virtual ULONG GetTrapFilterSelect(UCHAR& aValue) const;
  virtual ULONG SetBrightness(UCHAR aValue);
  virtual ULONG GetBrightness(UCHAR& aValue) const;
  virtual ULONG SetColorSaturation(UCHAR aValue);
  virtual ULONG GetColorSaturation(UCHAR& aValue) const;
  virtual ULONG SetHue(char aValue);
  virtual ULONG GetHue(char& aValue) const;
  virtual ULONG SetContrast(UCHAR aValue);
  virtual ULONG GetContrast(UCHAR& aValue) const;
  virtual ULONG SetAutoCropping(bool aValue);
  virtual ULONG GetAutoCropping(bool& aValue) const;
  virtual ULONG SetParameter(const TbString& aName, bool aValue);
  virtual ULONG SetParameter(const TbString& aName, USHORT aValue);
  virtual ULONG SetParameter(const TbString& aName, char aValue);
  virtual ULONG SetParameter(const TbString& aName, UCHAR aValue);
  virtual ULONG GetParameter(const TbString& aName, bool& aValue) const;
  ULONG GetParameter(const TbString& aName, USHORT& aValue) const override;
  ULONG GetParameter(const TbString& aName, UCHAR& aValue) const override;
  ULONG GetParameter(const TbString& aName, char& aValue) const override;
  using TbCameraInterface::GetParameter;
  using TbCameraInterface::SetParameter;

  ULONG ResetCamera() override;
  ULONG OnApply(void* aPropertyPage) override;

  // The register access the pages read and write the chip through (null when the constructor
  // stopped before choosing it).
  VideoDecoderInterface* GetRegisters() const { return mRegisters.get(); }
  const TbCamVideoDecoderInputList& GetInputs() const { return mInputList; }

 protected:
  ULONG InternalUpdate(bool aFlag) const override;
  ULONG InternalSave(TbXMLDocument& aDocument) const override;
  ULONG InternalLoad(TbXMLDocument& aDocument) override;
  ULONG AddPropertyPage(void* aSheet) override;

 private:
  ULONG Construct();
  // Writes the source's two registers, skipping those the chip is known to hold.
  ULONG WriteSource() const;
  ULONG WriteChip(UCHAR aRegister, UCHAR aValue) const;
  ULONG Refuse(const char* aText);

  UCHAR mVideoSource = 0;
  UCHAR mVideoMode = 0;
  UCHAR mOperatingMode = 0;
  UCHAR mColorKiller = 0;
  char mColorKillerThreshold = -18;
  UCHAR mLuminanceFilter = 0;
  UCHAR mTrapFilterSelect = 0;
  UCHAR mBrightness = 128;
  UCHAR mColorSaturation = 128;
  char mHue = 0;
  UCHAR mContrast = 128;
  bool mAutoCropping = false;
  std::unique_ptr<VideoDecoderInterface> mRegisters;
  TbCamVideoDecoderInputList mInputList;
  TbRS170Page* mVideoPage = nullptr;
  TbRS170ImageSettings* mImagePage = nullptr;
  mutable UCHAR mLastInputSelect = 0xFF;
  mutable UCHAR mLastInputMode = 0xFF;
};
