// A Basler camera speaking the Basler binary frames at 8N1, 9600 baud: STX 0x02, command ID, a
// length byte (bits 0-6 the data length, bit 7 the read flag), the data (none in a read
// request), the XOR check of ID, length byte and data, ETX 0x03. Every frame is answered with
// ACK 0x06 or NAK 0x15; a read request's ACK is followed by a frame with the register's bytes.
// A frame with a bad check or end byte, an ID the camera does not have, a length other than the
// register's, or a write to a read-only register is refused with NAK and changes nothing.
//
// The models are registered by name (VidletCameraRegistry): "Basler A102K", "Basler A202K",
// "Basler A501K" (one-byte gain and offset registers, no video mode), the six L100K models
// "Basler L101K 1K" .. "Basler L104K 2K" (line scan, gains and offsets per tap) and the
// "Basler L301KC" (line scan colour, gains and offsets per colour, the spatial correction).
// Tests preset and read registers as numbers (low byte first) and the identification texts.
//
// From the camera's description: the registers follow its command table; where it gives no time
// for an answer, the camera answers after a few ms, as a small controller at 9600 baud. The area
// cameras deliver the area of interest: each image holds the AOI height's lines (register 0xAA
// less the 2 the wire adds), never more than the sensor has below the first line (0xA8), so a
// grabber that waits for more lines than the camera sends is seen in a test.
#pragma once

#include <map>
#include <string>

#include "VidletSerialPeer.h"

namespace tbhardware {

class VidletBaslerCamera : public VidletFramedPeer {
 public:
  static constexpr const char* LINE = "8N1-9600";
  static constexpr const char* A102K = "Basler A102K";
  static constexpr const char* A202K = "Basler A202K";
  static constexpr UCHAR ACK = 0x06;
  static constexpr UCHAR NAK = 0x15;

  enum class Kind { A102K, A202K, A501K, L100K, L301KC };

  // A camera of the A102K (false) or A202K (true) with its power-on registers.
  explicit VidletBaslerCamera(bool aA202K);
  // A camera of that kind; aWidth is the sensor width of an L100K (1024 or 2048).
  explicit VidletBaslerCamera(Kind aKind, USHORT aWidth = 1024);

  // A register's value (-1 for an ID the camera does not have).
  long long Value(UCHAR aID) const;
  void Preset(UCHAR aID, long long aValue);
  // How often the camera was reset (ID 0x42 with 1999).
  ULONG CountResets() const;
  // The time the camera takes before it answers (default 4 ms).
  void SetAnswerDelay(ULONG aDelayMs);
  // The lines of each image the camera sends (0 on a line camera, which sends one line).
  ULONG LinesPerImage() const;
  // The sensor's lines (0 on a line camera).
  ULONG SensorLines() const { return mSensorLines; }

  // The frames of this protocol, as the camera builds them.
  static VidletBytes Frame(UCHAR aID, const VidletBytes& aData, bool aReadFlag = false);

 protected:
  void OnFrame(const VidletBytes& aFrame, VidletReply& aReply) override;
  VidletBytes RefusalOf(const VidletBytes& aFrame) const override;

 private:
  struct Register {
    UCHAR mSize = 0;
    VidletBytes mBytes;
    bool mWritable = true;
  };
  void AddRegister(UCHAR aID, UCHAR aSize, long long aValue, bool aWritable = true);
  void AddText(UCHAR aID, const std::string& aText);

  std::map<UCHAR, Register> mRegisters;
  ULONG mResets = 0;
  ULONG mDelayMs = 4;
  ULONG mSensorLines = 0;
};

}  // namespace tbhardware
