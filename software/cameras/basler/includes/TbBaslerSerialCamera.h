// What the Basler cameras with a serial port share: the Camera Link base with the Basler
// signal settings, the command object (TbBaslerCam, made unless the device is a multicast
// slave), the identification texts and the reset. On a multicast slave these give 28 without
// camera traffic; without a command object 24.
#pragma once

#include "TbCameraLink.h"

class TbBaslerCam;

class TbBaslerSerialCamera : public TbCameraLink {
 public:
  // The gain and offset registers of one channel (two bytes each).
  struct TbChannelRegisters {
    UCHAR mGain;
    UCHAR mOffset;
  };

  ~TbBaslerSerialCamera() override;

  virtual ULONG GetVendor(TbString& aVendor) const;
  virtual ULONG GetCameraModel(TbString& aModel) const;
  virtual ULONG GetProductID(TbString& aProductID) const;
  virtual ULONG GetSerialNumber(TbString& aSerialNumber) const;

  ULONG ResetCamera() override;

 protected:
  TbBaslerSerialCamera(TbGrabber* aGrabber, const TbCameraLimits& aLimits);
  // Makes the command object on the grabber's device ("8N1-9600"); false, with "Not enough
  // Memory" recorded, when it could not be made.
  bool OpenCommandObject();

  // Reads the gains of channels 1 .. aCount, then their offsets; a gain below aMinimumGain is
  // raised to it, a failed read leaves its setting.
  void ReadChannels(const TbChannelRegisters* aChannels, USHORT aCount, LONG aMinimumGain);
  // Writes the gains of channels 1 .. aCount, then their offsets; the first failure's code.
  ULONG WriteChannels(const TbChannelRegisters* aChannels, USHORT aCount) const;

  TbBaslerCam* mBaslerCam;

 private:
  ULONG ReadIdentity(UCHAR aCommandID, TbString& aText) const;
};
