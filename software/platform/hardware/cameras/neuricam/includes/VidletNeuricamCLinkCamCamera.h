// The Neuricam CLinkCam on its binary, unframed serial line, 8N1 at 57600 or 9600 baud (two
// builds of the camera, one model name each). Every command is one byte or, for a register
// write, the register's number and its value; only the identification query is answered.
//
// From the camera's description: command table
//   0x00        stop (before a reset, and when the PC lets the camera go)
//   0xBC        reset: the registers go back to their power-on values
//   0x01        identification: answered with one byte, the FPGA identifier
//   '7', '8'    8-bit and 10-bit pixel mode
//   r, v        register write, r one of the registers below
// Register map
//   8 .. 11     gains VREF, VPREC, VCM, VBG                      0 .. 255
//   13, 14      first column, low and high byte
//   15, 16      end column, low and high byte
//   17, 18      first row, low and high byte
//   19, 20      end row, low and high byte
//   22          acquisition: 1 set-up, 2 free running, 16 external sync, 4 one single shot
// The description names no refusal: a byte that begins no command is ignored, as is a write
// of an acquisition value the camera lacks (the simplest form). The answer delay is 2 ms.
#pragma once

#include <map>
#include <string>

#include "VidletSerialPeer.h"

namespace tbhardware {

class VidletNeuricamCLinkCamModel : public VidletFramedPeer {
 public:
  static constexpr const char* NAME_57600 = "Neuricam CLinkCam - 57600";
  static constexpr const char* NAME_9600 = "Neuricam CLinkCam - 9600";
  static constexpr long MISSING = -1;

  // aLine: "8N1-57600" or "8N1-9600".
  explicit VidletNeuricamCLinkCamModel(const char* aLine = "8N1-57600");

  long Register(int aRegister) const;
  // The pixel mode byte last received ('7' or '8'; 0 before any).
  char PixelMode() const;
  int CountResets() const;
  int CountStops() const;
  int CountSingleShots() const;
  void SetFpgaId(UCHAR aId);
  void SetAnswerDelay(ULONG aDelayMs);

 protected:
  void OnFrame(const VidletBytes& aFrame, VidletReply& aReply) override;

 private:
  void PowerOn();

  std::map<int, long> mRegisters;
  char mPixelMode = 0;
  int mResets = 0;
  int mStops = 0;
  int mSingleShots = 0;
  UCHAR mFpgaId = 5;
  ULONG mDelayMs = 2;
};

}  // namespace tbhardware
