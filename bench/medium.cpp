// medium: what the medium-mode grabber's split and merge cost per image. Two device stand-ins
// on loopback send their halves of one image; the same image size is then grabbed whole from
// one device by a plain grabber. Both devices run in this process, so the figures are wall
// time per image of the whole path, side by side, and their difference is the pair's cost.
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "TbChannel.h"
#include "TbConfig.h"
#include "TbGrabberMedium.h"
#include "TbParameterAccess.h"
#include "TbResultEvent.h"
#include "TbStreamRecords.h"
#include "VidletImageGenerator.h"
#include "VidletUnit.h"

using namespace tbhardware;

namespace {

ULONG Address(UCHAR aLast) {
  const ULONG lPid = static_cast<ULONG>(getpid());
  return 127u | ((lPid & 0xFF) << 8) | (((lPid >> 8) & 0xFF) << 16) | (static_cast<ULONG>(aLast) << 24);
}

void AddEntry(TbConfig& aConfig, ULONG aAddress) {
  std::string lText = "[";
  lText += FormatIPv4(aAddress);
  lText += "]";
  aConfig.AddDevice();
  aConfig.SetAddress(lText.c_str());
  aConfig.SetAccessMode(TbConfig::MODE_UDP);
  aConfig.SetPacketSize(8128);
}

// Microseconds per image of aFrames grabs of aSize bytes; 0 when a grab fails.
double Measure(TbGrabber& aGrabber, ULONG aSize, int aFrames) {
  std::vector<UCHAR> lImage(aSize);
  TbResultEvent lEvent(true, false);
  DriverSharedMemory lStatus{};
  const TbChannel lChannel(0);
  if (aGrabber.Grab(lChannel, lImage.data(), aSize, &lEvent, &lStatus, 0, nullptr) != 0) return 0;
  const auto lStart = std::chrono::steady_clock::now();
  for (int i = 0; i < aFrames; ++i) {
    if (aGrabber.Grab(lChannel, lImage.data(), aSize, &lEvent, &lStatus, 0, nullptr) != 0) return 0;
  }
  const std::chrono::duration<double, std::micro> lTime = std::chrono::steady_clock::now() - lStart;
  return lTime.count() / aFrames;
}

}  // namespace

int main() {
  const ULONG lWidth = 1024;
  const ULONG lHeight = 512;
  const int lFrames = 100;
  std::unique_ptr<VidletUnit> lUnits[2];
  TbConfig lPair;
  for (int i = 0; i < 2; ++i) {
    VidletSettings lSettings;
    lSettings.mAddress = Address(static_cast<UCHAR>(91 + i));
    lSettings.mListenSetIP = false;
    lUnits[i] = std::make_unique<VidletUnit>(lSettings);
    if (lUnits[i]->Connect(0u) != 0) return 1;
    lUnits[i]->GetGrabber().SetImageSize(lWidth / 2, lHeight, 1);
    lUnits[i]->WriteRegister(VidletImageGenerator::REGISTER_MEDIUM_LAYOUT, ULONG{TbGrabberMedium::MODE_HALF_LINE});
    AddEntry(lPair, lSettings.mAddress);
  }
  lPair.GoFirst();
  std::printf("%lu x %lu bytes per image, %d images\n", static_cast<unsigned long>(lWidth),
              static_cast<unsigned long>(lHeight), lFrames);
  double lMedium = 0;
  {
    TbGrabberMedium lGrabber;
    if (lGrabber.Connect(lPair, 0) != 0) return 1;
    lMedium = Measure(lGrabber, lWidth * lHeight, lFrames);
    lGrabber.Disconnect();
  }
  double lPlain = 0;
  {
    lUnits[0]->GetGrabber().SetImageSize(lWidth, lHeight, 1);
    TbGrabber lGrabber(true, 0);
    if (lGrabber.Connect(lPair, 0) != 0) return 1;
    lPlain = Measure(lGrabber, lWidth * lHeight, lFrames);
    lGrabber.Disconnect();
  }
  std::printf("medium pair (half-line): %8.1f us per image\n", lMedium);
  std::printf("plain grabber:           %8.1f us per image\n", lPlain);
  std::printf("split and merge:         %8.1f us per image\n", lMedium - lPlain);
  for (auto& lUnit : lUnits) lUnit->Disconnect();
  return lMedium > 0 && lPlain > 0 ? 0 : 1;
}
