// The PerkinElmer LD3500, a one-tap monochrome line-scan camera of up to 2048 pixels, registered
// as an 8-bit and a 10-bit model that differ in their pixel types only. It is controlled at
// 8N1, 9600 baud with set ("S <name> <value>\r") and get ("G <name>\r") commands that the
// camera echoes and closes with "OK.". The control mode (synchronisation 0 or 2) and the gain
// of channel 1 are written; the offset of channel 1 is read at construction only. No XML
// element of its own; page 107.
#pragma once

#include "TbCameraLink.h"
#include "TbString.h"

class TbPerkinElmerLD3500Page;

class TbPerkinElmerLD3500 : public TbCameraLink {
 public:
  TbPerkinElmerLD3500(TbGrabber* aGrabber, bool a8Bit, bool a10Bit);
  ~TbPerkinElmerLD3500() override;

  ULONG LocalUpdate(bool aFlag) const override;
  ULONG ResetCamera() override;
  ULONG OnApply(void* aPropertyPage) override;

 protected:
  ULONG InternalUpdate(bool aFlag) const override;
  ULONG AddPropertyPage(void* aSheet) override;

  virtual ULONG GetVendor(TbString& aValue) const;
  virtual ULONG GetCameraModel(TbString& aValue) const;
  virtual ULONG GetProductID(TbString& aValue) const;
  virtual ULONG GetSerialNumber(TbString& aValue) const;

 private:
  // "S <name> <value>\r", the value as a decimal number (aNumeric) or as the character of its
  // code, and the answer's echo and "OK.".
  ULONG WriteSetting(const char* aName, UCHAR aValue, bool aNumeric) const;
  // "G <name>\r" and the value of the answer's "Value: " line.
  ULONG ReadSetting(const char* aName, UCHAR* aValue, bool aNumeric) const;

  TbPerkinElmerLD3500Page* mPage;
};
