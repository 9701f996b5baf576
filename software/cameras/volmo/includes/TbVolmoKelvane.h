// The Volmo Kelvane: a two-tap Camera Link area camera of 1024 pixels by at most 48 lines on an
// external sync, driven through the Volmo ASCII commands (TbVolmoCamera.h). Beside the
// standard settings it has eight of its own (FVAL and LVAL pre- and post-trigger, processor
// configuration, smear mode, pixel-reset edge, sync edge), kept in the "volmo_kelvane" element
// (this model writes no "Volmo" element), and the analog gains (tenths of a dB, channels 1
// and 2) and offsets of its two taps.
//
// Every construction, also on a multicast slave, loads the device's GPIO look-up program
// ("Q4=I7", "Q5=1") and pulse generator 0 for the camera, where the device has those blocks.
// The constructor then reads the camera's parameter dump: a missing key or a value that does
// not scan ends it with 19, a value a setter refuses with the setter's code. The update sends
// every setting; its answers are taken without the status test.
#pragma once

#include "TbVolmoCamera.h"

class TbVolmoKelvanePage;

class TbVolmoKelvane : public TbVolmoCamera {
 public:
  static constexpr USHORT sAnalogGain1Index = 1;
  static constexpr USHORT sAnalogGain2Index = 2;
  static constexpr USHORT sAnalogOffset1Index = 1;
  static constexpr USHORT sAnalogOffset2Index = 2;

  explicit TbVolmoKelvane(TbGrabber* aGrabber);
  ~TbVolmoKelvane() override;

  // Each setter takes its range (0 to 1, the FVAL and LVAL post-triggers 0 to 2, the LVAL
  // pre-trigger 0 to 12) and refuses more with 18 and its text.
  virtual ULONG SetFVALPreTrigger(UCHAR aValue);
  virtual ULONG GetFVALPreTrigger(UCHAR& aValue) const;
  virtual ULONG SetFVALPostTrigger(UCHAR aValue);
  virtual ULONG GetFVALPostTrigger(UCHAR& aValue) const;
  virtual ULONG SetLVALPreTrigger(UCHAR aValue);
  virtual ULONG GetLVALPreTrigger(UCHAR& aValue) const;
  virtual ULONG SetLVALPostTrigger(UCHAR aValue);
  virtual ULONG GetLVALPostTrigger(UCHAR& aValue) const;
  virtual ULONG SetProcessorConfiguration(UCHAR aValue);
  virtual ULONG GetProcessorConfiguration(UCHAR& aValue) const;
  virtual ULONG SetSmearMode(UCHAR aValue);
  virtual ULONG GetSmearMode(UCHAR& aValue) const;
  virtual ULONG SetPixelResetEdge(UCHAR aValue);
  virtual ULONG GetPixelResetEdge(UCHAR& aValue) const;
  virtual ULONG SetSyncEdge(UCHAR aValue);
  virtual ULONG GetSyncEdge(UCHAR& aValue) const;

  // The eight settings by name give their setter's and getter's result; other names go to the
  // frame.
  ULONG SetParameter(const TbString& aName, UCHAR aValue) override;
  ULONG GetParameter(const TbString& aName, UCHAR& aValue) const override;
  using TbVolmoCamera::GetParameter;
  using TbVolmoCamera::SetParameter;

  ULONG LocalUpdate(bool aFlag) const override;
  ULONG OnApply(void* aPropertyPage) override;

 protected:
  ULONG InternalSave(TbXMLDocument& aDocument) const override;
  ULONG InternalLoad(TbXMLDocument& aDocument) override;
  ULONG AddPropertyPage(void* aSheet) override;

 private:
  // One setting: its member, its largest value and its refusal.
  struct Setting {
    const TbString* mKey;
    UCHAR TbVolmoKelvane::* mMember;
    UCHAR mMaximum;
    const char* mRefusal;
  };
  static const Setting sSettings[8];
  ULONG Store(const Setting& aSetting, UCHAR aValue);
  void ProgramDevice();
  ULONG ReadCamera();

  UCHAR mFVALPreTrigger;
  UCHAR mFVALPostTrigger;
  UCHAR mLVALPreTrigger;
  UCHAR mLVALPostTrigger;
  UCHAR mProcessorConfiguration;
  UCHAR mSmearMode;
  UCHAR mPixelResetEdge;
  UCHAR mSyncEdge;
  TbVolmoKelvanePage* mPage;
};
