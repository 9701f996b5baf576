// Wraps a port and writes every frame that passes it, both ways, to a pcap writer. Capture is
// a wrapper around the medium, never code inside a stack.
#pragma once

#include <utility>

#include "TbPcapWriter.h"
#include "TbWirePort.h"

class TbCapturePort : public TbWirePort {
 public:
  TbCapturePort(TbWirePort& aInner, TbPcapWriter& aWriter) : mInner(aInner), mWriter(aWriter) {}
  ~TbCapturePort() override { mInner.SetReceiver({}); }

  bool Transmit(const std::uint8_t* aFrame, std::size_t aLength) override {
    bool lSent = mInner.Transmit(aFrame, aLength);
    if (lSent) mWriter.Write(aFrame, aLength);
    return lSent;
  }
  bool IsLinkUp() const override { return mInner.IsLinkUp(); }
  bool DeliversBatches() const override { return mInner.DeliversBatches(); }
  void SetBatchEnd(BatchEnd aBatchEnd) override { mInner.SetBatchEnd(std::move(aBatchEnd)); }
  void SetReceiver(Receiver aReceiver) override {
    if (!aReceiver) {
      mInner.SetReceiver({});
      return;
    }
    mInner.SetReceiver(
        [this, lReceiver = std::move(aReceiver)](const std::uint8_t* aFrame, std::size_t aLength) {
          mWriter.Write(aFrame, aLength);
          lReceiver(aFrame, aLength);
        });
  }

 private:
  TbWirePort& mInner;
  TbPcapWriter& mWriter;
};
