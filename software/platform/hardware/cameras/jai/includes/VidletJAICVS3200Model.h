// The JAI CV-S3200/3300 as a camera model: an analog colour camera whose picture controls are
// set over a binary serial protocol at 8N1, 9600 baud.
//
// An exchange: the PC sends ENQ (0x05), the camera answers ACK (0x06); the PC sends a 19-byte
// frame STX, code, 14 payload bytes, ETX, CRC-16/ARC over code..ETX (high byte first); the
// camera acknowledges it with ACK and, after its processing time, sends a reply frame: to a read
// one with code 0xA0 carrying the feature's address and its value, to a write the frame it took
// (the frame table, "command code", gives no other form for it); the PC closes with ACK. A frame
// without ENQ before it, with a bad CRC, an unknown code or address, or a value outside the
// feature's range is answered NAK (0x15) and changes nothing.
//
// | feature                | address        | value at payload | range     | power-on |
// |------------------------|----------------|------------------|-----------|----------|
// | shutter speed          | 02 01          | 2                | 0 to 9    | 1        |
// | sensitivity            | 42 00          | 2                | 0 to 6    | 6        |
// | gain control (AGC)     | 02 02 01       | 3                | 0 to 3    | 0        |
// | manual gain            | 02 02 02 03    | 4, 5 (16 bits)   | 0 to 1023 | 0        |
// | mirror image           | 07             | 1                | 0 to 1    | 0        |
// | gamma correction       | 05             | 1                | 0 to 2    | 0        |
// | iris level             | 02 04          | 2                | 0 to 18   | 9        |
// | luminance level        | 41             | 1                | 0 to 255  | 128      |
// | white balance mode     | 01 01          | 2                | 0 to 5    | 0        |
// | white balance level    | 01 02 (00)     | 3                | 0 to 18   | 9        |
// | backlight compensation | 02 03 01       | 3                | 0 to 3    | 0        |
//
// The white-balance level is read with address 01 02 and written with 01 02 00.
//
// From the camera's description: the frame and the features follow its frame table and its
// features table.
#pragma once

#include <string>

#include "VidletSerialPeer.h"

namespace tbhardware {

class VidletJAICVS3200Model : public VidletFramedPeer {
 public:
  static constexpr const char* NAME = "JAI CV-S3200";
  static constexpr const char* LINE = "8N1-9600";
  static constexpr UCHAR ENQ = 0x05;
  static constexpr UCHAR ACK = 0x06;
  static constexpr UCHAR NAK = 0x15;

  VidletJAICVS3200Model();

  // The camera's value of a feature by the names in the table ("shutter speed", "manual
  // gain"); -1 for another name.
  int Value(const std::string& aFeature) const;
  void Preset(const std::string& aFeature, int aValue);
  // A camera that takes every white-balance write but keeps reporting this level (-1: off).
  void SetStuckWhiteBalance(int aLevel);
  // The time between the frame's ACK and the reply frame (default 5 ms).
  void SetReplyDelay(ULONG aDelayMs);
  // How many frames of each code it took.
  ULONG CountWrites() const;
  ULONG CountReads() const;

  // A frame: STX, the code, the payload bytes given (the rest 0), ETX and the CRC.
  static VidletBytes Frame(UCHAR aCode, const VidletBytes& aPayload);

  struct Feature;

 protected:
  void OnFrame(const VidletBytes& aFrame, VidletReply& aReply) override;
  VidletBytes RefusalOf(const VidletBytes& aFrame) const override;

 private:
  const Feature* FeatureOf(const UCHAR* aPayload, bool aWrite) const;

  int mValues[11];
  int mStuckWhiteBalance = -1;
  ULONG mReplyDelayMs = 5;
  bool mEnquired = false;
  ULONG mWrites = 0;
  ULONG mReads = 0;
};

}  // namespace tbhardware
