// The Photonfocus MV-D1024 camera on the Camera Link port, driven through the Photonfocus
// camera library (pfcamwrap) whose serial bytes go over the grabber's camera serial port.
//
// The constructor opens the camera and reads every setting from it; an update sends only what
// differs from what the camera is known to hold (TbPhotonFocusState), and only the active
// look-up table when its bytes changed. A library call that fails is reported (19 with the
// library's text) and the setting stays unknown, so the next update tries it again.
//
// Every parameter name, XML element, key and attribute comes from a table of 22 names; the
// public constructor takes the plug-in's own, a deriving camera of another plug-in its own.
// The class is exported for such plug-ins.
#pragma once

#include <array>

#include "TbCameraCreator.h"
#include "TbCameraLink.h"
#include "TbPhotonFocusState.h"
#include "TbString.h"

class TbPhotonFocusPage;

// Entries of a name table.
enum TbPhotonFocusName : ULONG {
  PF_NAME_LINE_PAUSE = 0,
  PF_NAME_HIGH_GAIN = 1,
  PF_NAME_LUT_ENABLED = 2,
  PF_NAME_CLOCK_SOURCE = 3,
  PF_NAME_CLOCK_INVERT = 4,
  PF_NAME_SKIM = 5,
  PF_NAME_CONSTANT_FRAME_RATE = 6,
  PF_NAME_LINLOG = 7,
  PF_NAME_LINLOG2L = 8,
  PF_NAME_LINLOG2H = 9,
  PF_NAME_LINLOG2F = 10,
  PF_NAME_LUT = 11,
  PF_NAME_ACTIVE = 12,
  PF_NAME_NON_VOLATILE = 13,
  PF_NAME_QUANTITY = 14,
  PF_NAME_TABLE = 15,
  PF_NAME_ENTRY = 16,
  PF_NAME_INDEX = 17,
  PF_NAME_ACTIVE_LUT = 18,
  PF_NAME_NON_VOLATILE_LUT = 19,
  PF_NAME_ELEMENT = 20,
  PF_NAME_LINLOG_GROUP = 21,
  PF_NAME_COUNT = 22,
};

extern const char* const gPhotonFocusNames[PF_NAME_COUNT];

class TB_CAMERA_PLUGIN_CLASS_EXPORT TbPhotonFocusCamera : public TbCameraLink {
 public:
  static constexpr ULONG LUT_TABLES = 4;
  static constexpr ULONG LUT_SIZE = 1024;
  using Table = std::array<UCHAR, LUT_SIZE>;

  TbPhotonFocusCamera(TbGrabber* aGrabber, const TbCameraLimits& aLimits, const TbString& aModelName,
                      bool aEvenParity);
  ~TbPhotonFocusCamera() override;

  virtual ULONG GetVendor(TbString& aText);
  virtual ULONG GetCameraModel(TbString& aText);
  virtual ULONG GetProductID(TbString& aText);
  virtual ULONG GetSerialNumber(TbString& aText);
  virtual ULONG SetLinePause(USHORT aValue);
  virtual ULONG GetLinePause(USHORT& aValue) const;
  virtual ULONG SetHighGainActive(bool aValue);
  virtual ULONG GetHighGainActive(bool& aValue) const;
  virtual ULONG SetLUTEnabled(bool aValue);
  virtual ULONG GetLUTEnabled(bool& aValue) const;
  virtual ULONG SetClockSource(bool aValue);
  virtual ULONG GetClockSource(bool& aValue) const;
  virtual ULONG SetClockInvert(bool aValue);
  virtual ULONG GetClockInvert(bool& aValue) const;
  virtual ULONG SetSkim(bool aValue);
  virtual ULONG GetSkim(bool& aValue) const;
  virtual ULONG SetConstantFrameRate(bool aValue);
  virtual ULONG GetConstantFrameRate(bool& aValue) const;
  virtual ULONG SetLinLog(USHORT aValue);
  virtual ULONG GetLinLog(USHORT& aValue) const;
  virtual ULONG SetLinLog2L(USHORT aValue);
  virtual ULONG GetLinLog2L(USHORT& aValue) const;
  virtual ULONG SetLinLog2H(USHORT aValue);
  virtual ULONG GetLinLog2H(USHORT& aValue) const;
  virtual ULONG SetLinLog2F(float aValue);
  virtual ULONG GetLinLog2F(float& aValue) const;
  virtual ULONG GetLUTCount() const;
  virtual ULONG SetActiveLUT(UCHAR aLUT);
  virtual ULONG GetActiveLUT(UCHAR& aLUT) const;
  virtual ULONG SetNonVolatileLUT(bool aValue);
  virtual ULONG GetNonVolatileLUT(bool& aValue) const;
  virtual ULONG SetLUTData(UCHAR aLUT, const UCHAR* aData);
  virtual ULONG GetLUTData(UCHAR aLUT, UCHAR* aData) const;
  virtual ULONG SetParameter(const TbString& aName, float aValue);
  virtual ULONG SetParameter(const TbString& aName, USHORT aValue);

  ULONG SetParameter(const TbString& aName, bool aValue) override;
  ULONG SetParameter(const TbString& aName, UCHAR aValue) override;
  ULONG GetParameter(const TbString& aName, bool& aValue) const override;
  ULONG GetParameter(const TbString& aName, UCHAR& aValue) const override;
  ULONG GetParameter(const TbString& aName, USHORT& aValue) const override;
  ULONG GetParameter(const TbString& aName, float& aValue) const override;
  using TbCameraLink::GetParameter;
  using TbCameraLink::SetParameter;

  ULONG LocalUpdate(bool aForce) const override;
  ULONG ResetCamera() override;

  // The camera library's handle (null while no camera is open) and what the camera holds.
  void* GetCameraHandle() const { return mCameraHandle; }
  const TbPhotonFocusState& GetCameraState() const { return mCameraState; }
  const TbString& GetModelName() const { return mModelName; }

 protected:
  TbPhotonFocusCamera(TbGrabber* aGrabber, const TbCameraLimits& aLimits, const TbString& aModelName,
                      const char* const* aNames, bool aEvenParity);

  ULONG InternalUpdate(bool aForce) const override;
  ULONG InternalSave(TbXMLDocument& aDocument) const override;
  ULONG InternalLoad(TbXMLDocument& aDocument) override;
  ULONG AddPropertyPage(void* aSheet) override;
  ULONG OnApply(void* aPage) override;

 private:
  friend class TbPhotonFocusPage;

  ULONG OpenCameraLink();
  void ReadTiming() const;
  TbString Name(ULONG aEntry) const { return TbString(mNames[aEntry]); }
  ULONG SaveTables(TbXMLDocument& aDocument) const;
  ULONG LoadTables(TbXMLDocument& aDocument);

  USHORT mLinePauseMin = 0;
  USHORT mLinePauseMax = 255;
  void* mCameraHandle = nullptr;
  USHORT mLinePause = 0;
  bool mHighGainActive = false;
  bool mLUTEnabled = false;
  bool mClockSource = false;
  bool mClockInvert = false;
  bool mSkim = false;
  bool mConstantFrameRate = false;
  USHORT mLinLog = 0;
  USHORT mLinLog2L = 0;
  USHORT mLinLog2H = 0;
  float mLinLog2F = 0.0f;
  ULONG mLUTCount = 0;
  std::array<bool, LUT_TABLES> mLUTValid{};
  std::array<Table, LUT_TABLES> mLUTData{};
  ULONG mActiveLUT = 0;
  bool mNonVolatileLUT = false;
  mutable TbPhotonFocusState mCameraState;
  TbString mModelName;
  const char* const* mNames;
  bool mEvenParity;
  TbPhotonFocusPage* mPage = nullptr;
};
