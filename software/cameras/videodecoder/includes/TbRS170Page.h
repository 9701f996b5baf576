// The decoder's video page (dialog 102, "Video Decoder"): the input, the operating mode and the
// video standard. The input list is the module's, given by the camera; the page's source is a
// position in it, not an input number. OK hands the page to the camera (TbCamVideoDecoder).
#pragma once

#include "MfcControls.h"
#include "MfcPropertySheet.h"
#include "TbCamVideoDecoderInputList.h"

class TbCamVideoDecoder;

// What the decoder's editing pages share: OK validates, hands the page to the camera and
// finishes only when the camera took it.
class TbDecoderPage : public CPropertyPage {
 public:
  TbDecoderPage(UINT aTemplate, TbCamVideoDecoder* aCamera) : CPropertyPage(aTemplate), mCamera(aCamera) {}
  void OnOK() override;
  BOOL OnApply() override;

 protected:
  // Turns the values taken from the controls into the camera's form before OnApply.
  virtual void BeforeApply() {}
  virtual void AfterRefused() {}
  void OnChange() { SetModified(TRUE); }

  TbCamVideoDecoder* mCamera;

 private:
  bool mApplied = false;
};

class TbRS170Page : public TbDecoderPage {
 public:
  enum { IDD = 102 };
  enum : int { IDC_SOURCE = 1020, IDC_OPERATING_MODE = 1021, IDC_VIDEO_MODE = 1037 };

  explicit TbRS170Page(TbCamVideoDecoder* aCamera);
  ~TbRS170Page() override;

  void SetInputs(const TbCamVideoDecoderInputList& aInputs) { mInputs = aInputs; }

  int mSource = 0;
  int mOperatingMode = -1;
  int mVideoMode = -1;

 protected:
  BOOL OnInitDialog() override;
  void DoDataExchange(CDataExchange* aExchange) override;
  DECLARE_MESSAGE_MAP()

 private:
  TbCamVideoDecoderInputList mInputs;
};
