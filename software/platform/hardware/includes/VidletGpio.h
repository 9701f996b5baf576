// The device's hardware blocks and GPIO: pulse generators 0 to 3, the GPIO look-up table,
// the GPIO port, the GPIO interrupts and the inter-packet delay, loaded and saved as blocks
// (docs/device-protocol.md), and the GPIO inputs that raise interrupts.
//
// An input whose interrupt is enabled (block 0x1006) interrupts on its rising edge: the
// interrupt goes to the PC that subscribed on the interrupt port and is sent again every
// 50 ms, at most 10 times, until the PC acknowledges it. Time runs on the clock seam.
//
// The look-up table's program (block 0x1000, text parameter 8) drives the look-up outputs Q0 to
// Q15: one line per output, "Qn=0", "Qn=1" or "Qn=Im" (output n follows input m), each ended by
// a carriage return and a line feed (a lone line feed is taken too); outputs no line names stay
// low. A program with any other line is refused whole (18) and the old one stays. The outputs
// follow the inputs as they change.
//
// The GPIO output lines carry the port's output state while the outputs are enabled: register
// 0x5C bit 0 (TB_REGISTER_GPIO_OUTPUT, written by an LVDS camera, whose module shares the lines
// with the camera's data) switches them off and on; they are on until it is written.
#pragma once

#include <condition_variable>
#include <deque>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "TbEngineExtension.h"
#include "VidletActions.h"
#include "Win32Clock.h"

namespace tbhardware {

class VidletGpio : public TbEngineExtension {
 public:
  static constexpr ULONG PULSE_GENERATOR_COUNT = 4;
  static constexpr ULONG RESEND_INTERVAL_MS = 50;
  static constexpr ULONG MAXIMUM_SENDS = 10;

  explicit VidletGpio(VidletDevice& aDevice);
  ~VidletGpio() override;

  std::vector<ULONG> GetBlockTypes() const;
  bool OnAction(const UCHAR* aData, ULONG aSize, ULONG aSrcAddr, USHORT aSrcPort) override;
  // A packet to the interrupt port; true when it was an acknowledgement of ours (the engine
  // then need not see it).
  bool OnInterruptPort(const UCHAR* aData, ULONG aSize, ULONG aSrcAddr, USHORT aSrcPort);

  // The inputs' new levels (bits 0 to 15).
  void SetInputs(USHORT aState);
  // The port's output control state (block 0x1005 parameter 4).
  USHORT GetOutputs() const;
  // What the output lines carry: the port's state while the outputs are enabled, else 0.
  USHORT GetDrivenOutputs() const;
  bool AreOutputsEnabled() const;
  // The look-up outputs Q0 to Q15 as the program makes them from the inputs.
  USHORT GetLookUpOutputs() const;
  void OnRegisterWrite(ULONG aAddress) override;
  // The inputs of a camera that reports itself on lines of the module (the Indigo cameras on
  // modules 12 and 13): integer parameter aIdentifier (above the pulse generator's 0 to 4) of
  // block 0 with aValue, added when it is not there; Remove takes it out again.
  void SetCameraInput(UCHAR aIdentifier, LONG aValue);
  void RemoveCameraInput(UCHAR aIdentifier);
  // A block's integer parameter as the device holds it (0 when unknown).
  LONGLONG GetValue(ULONG aType, UCHAR aIdentifier) const;
  // Interrupts sent and not yet acknowledged.
  size_t GetUnacknowledgedCount() const;

 private:
  struct Pending {
    USHORT mRequestID;
    ULONG mStatus;
    ULONG mTime;
    ULONG mSends = 0;
    tbplatform::Nanoseconds mDue = 0;
  };
  using Block = std::map<UCHAR, tbprotocol::BlockValue>;
  // One line of the look-up program: output mOutput is mConstant, or input mInput when that is
  // not negative.
  struct LookUpLine {
    UCHAR mOutput;
    int mInput;
    bool mConstant;
  };

  ULONG Save(const UCHAR* aPayload, ULONG aSize);
  static bool ParseProgram(const std::string& aText, std::vector<LookUpLine>& aProgram);
  // Called with mLock held.
  void ApplyProgram();
  void SenderThread();

  VidletDevice& mDevice;
  mutable std::mutex mLock;
  std::map<ULONG, Block> mBlocks;
  USHORT mInputs = 0;
  std::vector<LookUpLine> mProgram;
  USHORT mLookUpOutputs = 0;
  bool mOutputsEnabled = true;
  ULONG mTargetAddress = 0;  // the subscriber; 0 = none
  USHORT mTargetPort = 0;
  USHORT mNextInterrupt = 1;
  std::deque<Pending> mPending;
  std::condition_variable mWake;
  bool mStopping = false;
  std::thread mSender;
};

}  // namespace tbhardware
