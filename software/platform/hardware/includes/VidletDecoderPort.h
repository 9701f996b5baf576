// What a video decoder module of the Vidlet adds beside the I2C bus: the decoder's reset line
// (register 0x68: 0x10000000 asserts it, 0 releases it, and the release resets the chip) and
// the video controller that passes register transfers on to a chip fitted behind it
// (TbVideoControllerExtension.h: controller register 0 the chip register, 1 the data byte, 3 the
// status with 0x10 error and 0x20 done; writing 0x20 acknowledges).
//
// Writing controller register 0 starts a read transfer (the chip's register lands in register
// 1), writing register 1 a write transfer of that byte. A transfer is done at once, or after so
// many status reads (SetStatusReads), never (SetNeverDone), or fails with the error bit
// (SetFailing). Register 0x7C (bit 31, automatic cropping) keeps what is written.
//
// Decoders fitted by name (`vidlet-device --decoder NAME`) register through
// VidletDecoderRegistration, as camera models do.
#pragma once

#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "TbDeviceProtocol.h"
#include "TbEngineExtension.h"
#include "VidletI2CBus.h"

namespace tbhardware {

class VidletDevice;
class VidletUnit;

// The decoder chip's side of the reset line.
class VidletResettableChip : public VidletI2CChip {
 public:
  virtual void PowerOn() {}
};

// The decoder blocks of a module with several decoder channels (block base + channel), loaded
// and saved as the device's blocks (docs/device-protocol.md); saving a block writes its chip.
class VidletDecoderBlocks {
 public:
  virtual ~VidletDecoderBlocks() = default;
  virtual std::vector<ULONG> GetBlockTypes() const = 0;
  virtual USHORT GetChannelCount() const = 0;
  // False for a type that is not one of the blocks.
  virtual bool Load(ULONG aType, std::vector<tbprotocol::BlockValue>& aValues) = 0;
  // The device's result code.
  virtual ULONG Save(ULONG aType, const std::vector<tbprotocol::BlockValue>& aValues) = 0;
};

class VidletDecoderPort : public TbEngineExtension {
 public:
  static constexpr ULONG REGISTER_RESET = 0x68;
  static constexpr ULONG RESET_ASSERTED = 0x10000000;
  static constexpr ULONG REGISTER_CROPPING = 0x7C;

  explicit VidletDecoderPort(VidletDevice& aDevice);
  ~VidletDecoderPort() override;

  // The chip behind the reset line (not owned; null for none), and whether the video controller
  // reaches it (else only the I2C bus does).
  void Fit(VidletResettableChip* aChip, bool aBehindController);
  // The decoder blocks (not owned; null for none) the device describes and answers.
  void SetBlocks(VidletDecoderBlocks* aBlocks);
  std::vector<ULONG> GetBlockTypes() const;
  // The video channels the blocks give; 0 without blocks.
  USHORT GetChannelCount() const;
  bool OnAction(const UCHAR* aData, ULONG aSize, ULONG aSrcAddr, USHORT aSrcPort) override;
  void SetStatusReads(ULONG aReads);
  void SetNeverDone(bool aNeverDone);
  void SetFailing(bool aFailing);
  ULONG GetResetCount() const;
  // The status reads the PC made of controller register 3.
  ULONG GetStatusReadCount() const;

  void OnRegisterRead(ULONG aAddress) override;
  void OnRegisterWrite(ULONG aAddress) override;

 private:
  void Start();  // with mLock held
  void SetStatus(ULONG aStatus);

  VidletDevice& mDevice;
  mutable std::mutex mLock;
  VidletResettableChip* mChip = nullptr;
  VidletDecoderBlocks* mBlocks = nullptr;
  bool mBehindController = false;
  bool mResetAsserted = false;
  ULONG mResets = 0;
  ULONG mStatusReads = 0;
  ULONG mDelay = 0;
  ULONG mPending = 0;
  bool mNeverDone = false;
  bool mFailing = false;
};

// A decoder fitted on a unit; taking it off detaches it.
class VidletDecoder {
 public:
  virtual ~VidletDecoder() = default;
};
using VidletDecoderFactory = std::function<std::unique_ptr<VidletDecoder>(VidletUnit&)>;

class VidletDecoderRegistry {
 public:
  static bool Add(const std::string& aName, VidletDecoderFactory aFactory);
  static std::unique_ptr<VidletDecoder> Fit(const std::string& aName, VidletUnit& aUnit);
  static bool Has(const std::string& aName);
  static std::vector<std::string> GetNames();
};

struct VidletDecoderRegistration {
  VidletDecoderRegistration(const std::string& aName, VidletDecoderFactory aFactory) {
    VidletDecoderRegistry::Add(aName, std::move(aFactory));
  }
};

}  // namespace tbhardware
