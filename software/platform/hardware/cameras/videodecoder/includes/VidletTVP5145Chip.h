// The TI TVP5145 analog video decoder at I2C address 0x5C, as a register map with a video
// signal at its inputs.
//
// From the chip's description (register map): the input mode (0x20) and input select (0x00)
// pick the input; 0x28 video standard, 0x02 operating mode, 0x06 colour killer, 0x08 luminance
// filter, 0x0E trap filter, 0x09 brightness, 0x0A saturation, 0x0C contrast, 0x0B hue; the
// status registers read what the signal gives: 0x81 (bit 7 peak white, 6 line alternating,
// 5 50 Hz, 4 lost lock, 3 colour locked, 2 vertical lock, 1 horizontal lock, 0 VCR), 0x83 (the
// automatic gain: 0x40 -3 dB, 0x80 0 dB, 0xC0 3 dB, 0xFF 6 dB) and 0x88 (bits 0-3 the detected
// standard, bit 7 autoswitch). Writes to the status registers are ignored. Where the
// description is silent (the power-on values), every register powers on 0.
//
// The chip keeps every write it took in order (GetWrites), so a test reads the plug-in's
// transfers as a trace.
#pragma once

#include <mutex>
#include <utility>
#include <vector>

#include "VidletDecoderPort.h"

namespace tbhardware {

class VidletTVP5145Chip : public VidletResettableChip {
 public:
  static constexpr UCHAR ADDRESS = 0x5C;
  static constexpr UCHAR STATUS_1 = 0x81;
  static constexpr UCHAR STATUS_GAIN = 0x83;
  static constexpr UCHAR STATUS_STANDARD = 0x88;

  struct Signal {
    UCHAR mStatus = 0x2E;    // 50 Hz, colour, vertical and horizontal lock
    UCHAR mGain = 0x80;      // 0 dB
    UCHAR mStandard = 0x84;  // autoswitch, PAL ITU-R BT.601
  };

  using Transfer = std::pair<UCHAR, UCHAR>;  // register, value

  void SetPointer(UCHAR aRegister) override;
  void Write(UCHAR aValue) override;
  UCHAR Read() override;
  void PowerOn() override;

  void SetSignal(const Signal& aSignal);
  std::vector<Transfer> GetWrites() const;
  void ClearWrites();
  // A register as the chip holds it (the status registers as the signal gives them).
  UCHAR Value(UCHAR aRegister) const;
  // Sets a register as a chip might hold it after an earlier session.
  void Preset(UCHAR aRegister, UCHAR aValue);
  ULONG GetPowerOnCount() const;
  // The reads the chip answered of aRegister.
  ULONG CountReads(UCHAR aRegister) const;

 private:
  static bool IsStatus(UCHAR aRegister);
  UCHAR StatusOf(UCHAR aRegister) const;  // with mLock held

  mutable std::mutex mLock;
  UCHAR mAt = 0;
  Signal mSignal;
  std::vector<Transfer> mWrites;
  ULONG mPowerOns = 0;
  ULONG mReads[256] = {};
};

}  // namespace tbhardware
