// The device program's options for what a whole Vidlet has beyond the engine: the image
// geometry, the stream's bandwidth and impairments, a serial peer (an echo or a camera model
// by name, VidletCameraRegistry.h) and I2C register chips.
#pragma once

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "VidletDecoderPort.h"
#include "VidletI2CBus.h"
#include "VidletImageSender.h"
#include "VidletSerialPeer.h"

namespace tbhardware {

class VidletUnit;

// Answers every byte on the serial port with the same byte.
class VidletEchoPeer : public VidletSerialPeer {
 public:
  void OnBytes(const UCHAR* aData, ULONG aSize, VidletSerialReply& aReply) override {
    aReply.Send(std::vector<UCHAR>(aData, aData + aSize));
  }
};

struct VidletUnitOptions {
  ULONG mWidth = 640;
  ULONG mHeight = 480;
  ULONG mBytesPerPixel = 1;
  ULONGLONG mBandwidth = 0;  // bytes per second; 0: as fast as the socket takes them
  VidletImpairments mImpairments;
  double mImageDrop = 0.0;  // chance that a whole image is left out (seeded by mImpairments.mSeed)
  bool mSerialEcho = false;
  std::string mCamera;        // a camera model on serial port 1; "" for none
  bool mListCameras = false;  // --camera list: print the models' names and end
  bool mListDecoders = false; // --decoder list: print the decoders' names and end
  std::vector<UCHAR> mChips;  // I2C addresses with a register chip
  std::string mDecoder;       // a video decoder by name (VidletDecoderRegistry); "" for none
  // --camera-inputs 7=1,11=0: inputs of a camera in block 0 (identifier, value), such as an
  // Indigo camera's 7, 11, 12 and 13 on modules 12 and 13; an input not named is absent.
  std::vector<std::pair<UCHAR, LONG>> mCameraInputs;
  USHORT mGroup = 0;          // multicast group, configuration word 6; 0 for none
};

// Takes the options above out of aArguments and leaves the others; false with aError for a
// value that does not parse.
bool TakeVidletUnitOptions(std::vector<std::string>& aArguments, VidletUnitOptions& aOptions,
                           std::string& aError);
const char* VidletUnitUsage();

// What the options attach; it lives as long as the device.
class VidletUnitPeripherals {
 public:
  VidletUnitPeripherals(VidletUnit& aUnit, const VidletUnitOptions& aOptions);
  ~VidletUnitPeripherals();
  // The geometry's result (18 for a size the grabber module refuses).
  ULONG GetResult() const { return mResult; }

 private:
  VidletUnit& mUnit;
  VidletEchoPeer mEcho;
  std::unique_ptr<VidletSerialPeer> mCamera;
  std::vector<std::unique_ptr<VidletI2CChip>> mChips;
  std::unique_ptr<VidletDecoder> mDecoder;
  ULONG mResult = 0;
};

}  // namespace tbhardware
