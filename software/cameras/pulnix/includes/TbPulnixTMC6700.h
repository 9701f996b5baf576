// The Pulnix TMC-6700CL (640 x 480) and TMC-1000-CL (1008 x 1018) colour Camera Link cameras,
// one class for both. Every setting is an 8-bit camera register in one of four RAM banks
// (TbPulnixProtocol.h). The constructor reads all registers once; LocalUpdate writes them all
// through the register cache, so only changed registers travel (a full update writes every
// one). The camera does its own colour processing: a 3 x 3 colour matrix, white balance, DSP
// gain and colour offsets, gamma and edge enhancement; its shutter has nine manual and eight
// asynchronous presets.
//
// Register map (within the selected bank; "reversed" holds the value's bits in reverse order):
//   0x01 VCA gain (gain 1, reversed)      0x02 ADC offset (offset 1, reversed)
//   0x03 ADC reference top (reversed)     0x06 white balance bit 0, edge mode bits 2-3, edge
//   level bits 4-5, output format bits 6-7; 0x07 dial bits 0-3, external sync bit 4, direct
//   shutter bit 5, gamma bit 6; 0x0A/0x0B manual direct shutter; 0x0C to 0x1D manual presets 9
//   down to 1; 0x1E to 0x26 colour matrix BB ... RR (coefficient x 32, signed); 0x27 to 0x29
//   blue, green, red offsets (4 to 6); 0x2A/0x2B white balance blue, red (offsets 2, 3); 0x2C
//   DSP gain (gain 2); 0x2E to 0x3D asynchronous presets 8 down to 1; 0x3E/0x3F asynchronous
//   direct shutter. 16-bit values keep their low byte in the first register.
//
// Setters only store; loading from XML goes through the setters' checks. A register that
// cannot be read when the camera is built keeps its default.
#pragma once

#include "TbCameraLink.h"

class TbPulnixProtocol;
class TbTMC6700CLPage;

class TbPulnixTMC6700 : public TbCameraLink {
 public:
  static constexpr USHORT sVCAGainIndex = 1;
  static constexpr USHORT sDSPGainIndex = 2;
  static constexpr USHORT sADCOffsetIndex = 1;
  static constexpr USHORT sWhiteBalanceBlueOffsetIndex = 2;
  static constexpr USHORT sWhiteBalanceRedOffsetIndex = 3;
  static constexpr USHORT sBlueOffsetIndex = 4;
  static constexpr USHORT sGreenOffsetIndex = 5;
  static constexpr USHORT sRedOffsetIndex = 6;
  static constexpr USHORT PRESET_MAX = 1048;
  static constexpr ULONG MANUAL_PRESETS = 9;
  static constexpr ULONG ASYNC_PRESETS = 8;
  // The colour matrix's coefficients in the order RR, RG, RB, GR, GG, GB, BR, BG, BB.
  static constexpr ULONG MATRIX_SIZE = 9;
  static const float sDefaultColorMatrix[MATRIX_SIZE];

  TbPulnixTMC6700(TbGrabber* aGrabber, const TbCameraLimits& aLimits);
  ~TbPulnixTMC6700() override;

  ULONG GetParameter(const TbString& aName, float& aValue) const override;
  ULONG GetParameter(const TbString& aName, USHORT& aValue) const override;
  ULONG GetParameter(const TbString& aName, UCHAR& aValue) const override;
  ULONG LocalUpdate(bool aFlag) const override;
  ULONG OnApply(void* aPropertyPage) override;
  ULONG SetParameter(const TbString& aName, bool aValue) override;
  ULONG SetParameter(const TbString& aName, UCHAR aValue) override;
  ULONG GetParameter(const TbString& aName, bool& aValue) const override;
  using TbCameraLink::GetParameter;
  using TbCameraLink::SetParameter;

  virtual ULONG SetRAMBank(UCHAR aValue);
  virtual ULONG GetRAMBank(UCHAR& aValue) const;
  virtual ULONG SetShutterMode(bool aValue);
  virtual ULONG GetShutterMode(bool& aValue) const;
  virtual ULONG SetShutterDial(UCHAR aValue);
  virtual ULONG GetShutterDial(UCHAR& aValue) const;
  virtual ULONG SetManualShutterPreset(UCHAR aIndex, USHORT aValue);
  virtual ULONG GetManualShutterPreset(UCHAR aIndex, USHORT& aValue) const;
  virtual ULONG SetAsyncShutterPreset(UCHAR aIndex, USHORT aValue);
  virtual ULONG GetAsyncShutterPreset(UCHAR aIndex, USHORT& aValue) const;
  virtual ULONG SetManualDirectShutter(USHORT aValue);
  virtual ULONG GetManualDirectShutter(USHORT& aValue) const;
  virtual ULONG SetAsyncDirectShutter(USHORT aValue);
  virtual ULONG GetAsyncDirectShutter(USHORT& aValue) const;
  virtual ULONG SetGammaCorrection(bool aValue);
  virtual ULONG GetGammaCorrection(bool& aValue) const;
  virtual ULONG SetEdgeEnhMode(UCHAR aValue);
  virtual ULONG GetEdgeEnhMode(UCHAR& aValue) const;
  virtual ULONG SetEdgeEnhLevel(UCHAR aValue);
  virtual ULONG GetEdgeEnhLevel(UCHAR& aValue) const;
  virtual ULONG SetExternalWhiteBalance(bool aValue);
  virtual ULONG GetExternalWhiteBalance(bool& aValue) const;
  virtual ULONG SetADCReferenceTop(UCHAR aValue);
  virtual ULONG GetADCReferenceTop(UCHAR& aValue) const;
  virtual ULONG SetColorMatrix(float aRR, float aRG, float aRB, float aGR, float aGG, float aGB, float aBR, float aBG,
                               float aBB);
  virtual ULONG GetColorMatrix(float& aRR, float& aRG, float& aRB, float& aGR, float& aGG, float& aGB, float& aBR,
                               float& aBG, float& aBB) const;
  virtual ULONG SetParameter(const TbString& aName, float aValue);
  virtual ULONG SetParameter(const TbString& aName, USHORT aValue);

  // The bits of a byte in reverse order (bit 0 to bit 7 and so on); its own inverse.
  static UCHAR ReverseBits(UCHAR aValue);
  // A coefficient as the camera's signed byte: x 32, truncated toward zero.
  static UCHAR MatrixByte(float aCoefficient);

 protected:
  ULONG InternalUpdate(bool aFlag) const override;
  ULONG InternalSave(TbXMLDocument& aDocument) const override;
  ULONG InternalLoad(TbXMLDocument& aDocument) override;
  ULONG AddPropertyPage(void* aSheet) override;

 private:
  ULONG SetColorMatrix(const float (&aMatrix)[MATRIX_SIZE]);
  ULONG SetPreset(USHORT* aPresets, ULONG aCount, UCHAR aIndex, USHORT aValue, const char* aIndexText,
                  const char* aValueText);
  ULONG GetPreset(const USHORT* aPresets, ULONG aCount, UCHAR aIndex, USHORT& aValue, const char* aIndexText) const;
  void ReadCamera();
  ULONG OutputFormatOf(LONGLONG aPixelType) const;
  // Writes one register, recording a failure with the register in the text.
  ULONG Write(UCHAR aRegister, UCHAR aValue) const;
  ULONG WriteWord(UCHAR aLowRegister, USHORT aValue) const;
  ULONG LoadPresets(TbXMLDocument& aDocument, const TbString& aAttribute, const char* aCount, bool aManual);

  TbPulnixProtocol* mProtocol;
  UCHAR mRAMBank;
  bool mShutterMode;
  UCHAR mShutterDial;
  USHORT mManualShutterPreset[MANUAL_PRESETS];
  USHORT mAsyncShutterPreset[ASYNC_PRESETS];
  USHORT mManualDirectShutter;
  USHORT mAsyncDirectShutter;
  bool mGammaCorrection;
  UCHAR mEdgeEnhMode;
  UCHAR mEdgeEnhLevel;
  bool mExternalWhiteBalance;
  UCHAR mADCReferenceTop;
  float mColorMatrix[MATRIX_SIZE];
  TbTMC6700CLPage* mPage;
};

TbCameraLimits PulnixTMC6700Limits();
TbCameraLimits PulnixTMC1000Limits();
