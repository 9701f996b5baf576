// The Teli CS 6910CL, CSB 1100CL and CSB 4000CL at 8N1, 9600 baud: 8-bit registers read with
// 02, the register as two upper-case hex digits, 'R', 'Q', 03 (answered 02, the value as two
// hex digits, 03) and written with 02, register and value as hex digits, 03 (answered 02, ACK
// 06, 03). Multi-byte values lie in pairs of registers, low byte first.
//
// From the camera's description, its register map:
//   CS 6910CL: 0x60 apply (write only), 0x63 binning, 0x64 frame rate, 0x66 external sync,
//              0x68 level-controlled sync, 0x69 .. 0x6B automatic exposure, area and lock,
//              0x6D/0x6E shutter denominator, 0x6F shutter numerator, 0x70/0x71 main gain,
//              0x74 white-balance mode, 0x75 temperature, 0x77 one-push white balance (write
//              only), 0x78/0x79 red gain, 0x7A/0x7B blue gain, 0x7C aperture, 0x7D gamma.
//   CSB 1100CL, 4000CL: 0x64 gain, 0x66 rolling shutter, 0x68/0x69 exposure code, 0x6A trigger
//              control, 0x6B level-controlled sync, 0x6C gamma, 0x6E apply (write only),
//              0x6F/0x70 binning X and Y, 0x80 window select (0 .. 15), 0x81 window enable,
//              0x82 .. 0x89 window offset X, offset Y, width, height of the selected window,
//              0x90 8-bit output, 0x96 defective pixel correction.
// The description gives no refusal: this model answers a register it does not have, a value
// its window select cannot take, a read of a write-only register and a malformed frame with the
// simplest form its protocol allows, 02 NAK (0x15) 03, and changes nothing. Values are 8 bits
// and taken as they come.
#pragma once

#include <array>
#include <map>

#include "VidletSerialPeer.h"

namespace tbhardware {

class VidletTeliCamera : public VidletFramedPeer {
 public:
  enum class Model { CS6910CL, CSB1100CL, CSB4000CL };
  static constexpr const char* NAME_CS6910CL = "Teli CS 6910CL";
  static constexpr const char* NAME_CSB1100CL = "Teli CSB 1100CL";
  static constexpr const char* NAME_CSB4000CL = "Teli CSB 4000CL";
  static constexpr const char* LINE = "8N1-9600";
  static constexpr UCHAR ACK = 0x06;
  static constexpr UCHAR NAK = 0x15;
  static constexpr UCHAR WINDOW_SELECT = 0x80;
  static constexpr UINT WINDOWS = 16;

  explicit VidletTeliCamera(Model aModel);

  // A register as the camera holds it; a window register of the selected window.
  UCHAR Register(UCHAR aRegister) const;
  UCHAR WindowRegister(UINT aWindow, UCHAR aRegister) const;
  // A value the camera holds, also one it would refuse to be sent.
  void Preset(UCHAR aRegister, UCHAR aValue);
  void PresetWindow(UINT aWindow, UCHAR aRegister, UCHAR aValue);
  // How many writes a register took.
  UINT CountWrites(UCHAR aRegister) const;
  // The time the camera takes before it answers (default 3 ms).
  void SetAnswerDelay(ULONG aDelayMs);

 protected:
  void OnFrame(const VidletBytes& aFrame, VidletReply& aReply) override;
  VidletBytes RefusalOf(const VidletBytes& aFrame) const override;

 private:
  enum Access { READ_WRITE, WRITE_ONLY, WINDOWED };
  static bool IsWindowed(UCHAR aRegister) { return aRegister >= 0x81 && aRegister <= 0x89; }
  UCHAR& Cell(UCHAR aRegister);
  // The answer to a frame the camera takes, false for one it refuses.
  bool Take(const VidletBytes& aFrame, VidletBytes& aAnswer);

  std::map<UCHAR, Access> mMap;
  std::array<UCHAR, 256> mRegisters{};
  std::array<std::array<UCHAR, 9>, WINDOWS> mWindows{};
  std::map<UCHAR, UINT> mWrites;
  ULONG mDelayMs = 3;
};

}  // namespace tbhardware
