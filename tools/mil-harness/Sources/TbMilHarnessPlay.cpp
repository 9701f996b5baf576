/*
 * Plays a host application's use of the digitizer functions and checks the answers along the way.
 * PlayProgram writes config.xml into the current folder, allocates a digitizer, queries it, makes
 * a single grab and a continuous one, and frees it. TellBoxes collects the boxes shown and empties
 * the list, so a check on boxes covers what came since the previous call. Hook calls are counted
 * in a Hooks object shared by the handler and the waiting code. Failures and the caller's record
 * sit in file-wide variables, so only one play can run at a time.
 */
#include <algorithm>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "ComHandleTable.h"
#include "Mfc.h"
#include "MilHost.h"
#include "TbCameraInterface.h"
#include "TbCameraRegistry.h"
#include "TbConfig.h"
#include "TbGrabber.h"
#include "TbMILDriver.h"
#include "TbMilHarness.h"
#include "TbXMLDocument.h"
#include "VidletImageGenerator.h"
#include "Win32Clock.h"

namespace tbmilharness {

namespace {

constexpr LONG MIL_DEFAULT = 0x10000000;
constexpr LONG SINGLE_BUFFER = 1;
constexpr LONG STREAM_BUFFER = 2;

int gFailures = 0;
// Set while PlayProgram runs and cleared on both of its returns, so it does not go on pointing at
// a record the caller has let go.
PlayRecord* gRecord = nullptr;

void Check(bool aHeld, const std::string& aWhat) {
  std::printf("%s %s\n", aHeld ? "  ok  " : "  FAIL", aWhat.c_str());
  if (!aHeld) ++gFailures;
}

// The boxes shown since the last call, told as they were shown.
std::vector<std::string> TellBoxes() {
  std::vector<std::string> lTexts;
  for (const TbPrompt& lPrompt : TbUi::TakePrompts()) {
    if (lPrompt.mKind != TbPromptKind::MessageBox) continue;
    std::printf("  box  \"%s\": %s\n", lPrompt.mCaption.c_str(), lPrompt.mText.c_str());
    lTexts.push_back(lPrompt.mText);
    if (gRecord != nullptr) gRecord->mBoxes.push_back({lPrompt.mCaption, lPrompt.mText});
  }
  return lTexts;
}

// mCounts is only touched under mLock. Handler gets the object through the pointer given to
// TbMdigHookFunction, so the object has to outlive the hooks.
struct Hooks {
  std::mutex mLock;
  std::condition_variable mChanged;
  std::map<LONG, unsigned> mCounts;

  static LONG Handler(LONG aType, LONG, void* aHooks) {
    auto* lHooks = static_cast<Hooks*>(aHooks);
    {
      std::lock_guard<std::mutex> lHold(lHooks->mLock);
      ++lHooks->mCounts[aType];
    }
    lHooks->mChanged.notify_all();
    return 0;
  }
  unsigned Count(LONG aType) {
    std::lock_guard<std::mutex> lHold(mLock);
    // Indexing a map adds a missing type with 0, so a hook that was not called counts as 0.
    return mCounts[aType];
  }
  // Returns at once when the count is already reached, otherwise waits for the handler with no
  // time limit.
  void WaitFor(LONG aType, unsigned aCount) {
    std::unique_lock<std::mutex> lHold(mLock);
    mChanged.wait(lHold, [&] { return mCounts[aType] >= aCount; });
  }
  void Clear() {
    std::lock_guard<std::mutex> lHold(mLock);
    mCounts.clear();
  }
};

bool HoldsPattern(const std::vector<UCHAR>& aData) {
  // A buffer with nothing after the first four bytes is refused, so an empty one cannot pass by
  // having nothing to compare.
  if (aData.size() <= 4) return false;
  for (ULONG lAt = 4; lAt < aData.size(); ++lAt) {
    if (aData[lAt] != tbhardware::VidletImageGenerator::PatternByte(lAt)) return false;
  }
  return true;
}

// config.xml as Capture Bench saves it: the device entry and the camera's element.
bool WriteConfig(const std::string& aAddress) {
  TbConfig lConfig;
  lConfig.AddDevice();
  lConfig.SetName("Vidlet");
  lConfig.SetDeviceType("Jai CV A33CL");
  lConfig.SetAddress(("[" + aAddress + "]").c_str());
  lConfig.SetAccessMode(TbConfig::MODE_UDP);
  lConfig.SetAnswerTimeout(2000);
  lConfig.SetCommandRetryCount(3);
  lConfig.SetFirstPacketTimeout(5000);
  lConfig.SetRequestTimeout(5000);
  TbGrabber lGrabber(true, 0);
  if (lGrabber.Connect(lConfig, 0) != 0) return false;
  TbCameraRegistry lRegistry;
  TbCameraInterface* lCamera = nullptr;
  if (lRegistry.CreateCamera(TbString("Jai CV A33CL"), &lCamera, &lGrabber) != 0) return false;
  TbXMLDocument lDocument(TbString((std::filesystem::current_path() / "config.xml").string().c_str()));
  // Stops at the first part that fails, so a half-filled document is not written.
  bool lWritten = lDocument.CreateDocument("Capture_Bench", 1, 0) == 0 && lConfig.SaveToXML(lDocument, false) == 0 &&
                  lCamera->SaveToXML(lDocument) == 0 && lDocument.WriteToFile() == 0;
  // The camera was created on lGrabber, so it goes first. The prompts of this setup are then
  // dropped, or the check after the allocation would count them.
  delete lCamera;
  lGrabber.Disconnect();
  TbUi::TakePrompts();
  return lWritten;
}

// The camera's answer to a query, sent and read back through the serial controls.
std::string AskCamera(LONG aID, const std::string& aQuery) {
  std::string lCommand = aQuery + "\r\n";
  // A control carries a number, not a pointer, so the buffer is passed as a handle from the table.
  const LONG lOut = tbcom::HandleTable::Instance().AddMemory(lCommand.data(), lCommand.size());
  TbMdigControl(aID, 5009, static_cast<double>(lCommand.size()));
  TbMdigControl(aID, 5008, lOut);
  // The answer crosses the camera's line at its rate; the bound only keeps a mute camera from
  // holding the harness.
  tbplatform::Clock::PollUntil([aID] { return TbMdigInquire(aID, 5007, nullptr) == 1; }, 10 * tbplatform::kSecond);
  char lAnswer[64] = {};
  // One byte less than the array is offered, so the last of the 64 stays zero and the answer is a
  // terminated string.
  const LONG lIn = tbcom::HandleTable::Instance().AddMemory(lAnswer, sizeof lAnswer - 1);
  TbMdigControl(aID, 5011, MIL_DEFAULT);
  TbMdigControl(aID, 5012, sizeof lAnswer - 1);
  TbMdigControl(aID, 5013, '\n');
  TbMdigControl(aID, 5010, lIn);
  // Both handles stand for local memory and are withdrawn before it goes.
  tbcom::HandleTable::Instance().WithdrawMemory(lOut);
  tbcom::HandleTable::Instance().WithdrawMemory(lIn);
  return lAnswer;
}

}  // namespace

int PlayProgram(const std::string& aAddress, PlayRecord& aRecord) {
  gFailures = 0;
  aRecord = PlayRecord();
  gRecord = &aRecord;
  tbmilhost::Reset();
  std::printf("config.xml in %s\n", std::filesystem::current_path().c_str());
  Check(WriteConfig(aAddress), "config.xml written");

  std::printf("alloc\n");
  LONG lID = 0;
  Check(TbMdigAlloc(1, MIL_DEFAULT, "M_DEFAULT", MIL_DEFAULT, &lID) != 0 && lID != 0, "digitizer allocated");
  Check(TellBoxes().empty(), "no message");
  if (lID == 0) {
    gRecord = nullptr;
    return gFailures;
  }

  std::printf("inquire, control, channel\n");
  const LONG lSizeX = TbMdigInquire(lID, 1002, nullptr);
  const LONG lSizeY = TbMdigInquire(lID, 1003, nullptr);
  const LONG lBits = TbMdigInquire(lID, 1007, nullptr);
  std::printf("  image %ld x %ld, %ld bits, %ld band(s), %ld channel(s)\n", static_cast<long>(lSizeX),
              static_cast<long>(lSizeY), static_cast<long>(lBits), static_cast<long>(TbMdigInquire(lID, 1005, nullptr)),
              static_cast<long>(TbMdigInquire(lID, 4001, nullptr)));
  Check(lSizeX > 0 && lSizeY > 0 && lBits > 0, "image format answered");
  TbMdigChannel(lID, 0x20000000);
  Check(TbMdigInquire(lID, 4000, nullptr) == MIL_DEFAULT, "channel 0");
  TbMdigChannel(lID, 3);
  Check(TellBoxes() == std::vector<std::string>{"Invalid channel!"}, "channel 3 refused");
  const std::string lAnswer = AskCamera(lID, "GA?");
  std::printf("  camera answers GA? with %s", lAnswer.c_str());
  Check(lAnswer.rfind("GA=", 0) == 0, "serial query through the controls");
  Check(TellBoxes().empty(), "no message");

  // Bits are rounded up to whole bytes: 8 bits give 15 / 8 = 1 and 10 bits give 17 / 8 = 2.
  const std::size_t lFrameSize =
      static_cast<std::size_t>(lSizeX) * static_cast<std::size_t>(lSizeY) * static_cast<std::size_t>((lBits + 7) / 8);
  tbmilhost::CreateBuffer(SINGLE_BUFFER, lFrameSize);
  tbmilhost::CreateBuffer(STREAM_BUFFER, lFrameSize);

  std::printf("hooks and a single grab\n");
  Hooks lHooks;
  for (LONG lType : {3, 4, 5, 13}) TbMdigHookFunction(lID, lType, &Hooks::Handler, &lHooks);
  TbMdigGrab(lID, SINGLE_BUFFER);
  Check(TellBoxes().empty(), "grabbed");
  Check(lHooks.Count(4) == 1 && lHooks.Count(13) == 1 && lHooks.Count(5) == 1 && lHooks.Count(3) == 1,
        "hooks 4, 13, 5, 3 once each");
  Check(HoldsPattern(tbmilhost::BufferData(SINGLE_BUFFER)), "the single frame holds the test pattern");

  std::printf("continuous, wait, halt\n");
  // Cleared before the stream starts, so the counts below belong to it alone and none of its calls
  // are lost.
  lHooks.Clear();
  TbMdigGrabContinuous(lID, STREAM_BUFFER);
  lHooks.WaitFor(5, 20);
  TbMdigGrab(lID, SINGLE_BUFFER);
  Check(TellBoxes() == std::vector<std::string>{"Could not grab!"}, "no single grab while streaming");
  Check(TbMdigInquire(lID, 4128, nullptr) == 1, "grabs in progress");
  // A second thread waits for the grab while this one halts it; the join returns only once
  // TbMdigGrabWait has.
  std::thread lWaiter([lID] { TbMdigGrabWait(lID, 0); });
  TbMdigHalt(lID);
  lWaiter.join();
  const std::vector<std::string> lInfo = TellBoxes();
  Check(lInfo.size() == 1 && lInfo[0].rfind("Processing: ", 0) == 0, "statistics after Halt");
  std::printf("  %u frames, %u grabs queued, %u start(s), %u end(s), %zu put(s)\n", lHooks.Count(5), lHooks.Count(13),
              lHooks.Count(4), lHooks.Count(3), tbmilhost::PutCount(STREAM_BUFFER));
  Check(lHooks.Count(4) == 1 && lHooks.Count(3) == 1 && lHooks.Count(5) >= 20, "hook counts of one stream");
  Check(TbMdigInquire(lID, 4128, nullptr) == 0, "nothing in progress after Halt");
  Check(tbmilhost::PutCount(STREAM_BUFFER) >= 1 && HoldsPattern(tbmilhost::BufferData(STREAM_BUFFER)),
        "the streamed frames hold the test pattern");
  // ShowRecord wants one byte a pixel, so a deeper image leaves the record's size and buffer as
  // PlayRecord() set them.
  if (lBits == 8 && tbmilhost::PutCount(STREAM_BUFFER) >= 1) {
    aRecord.mWidth = static_cast<int>(lSizeX);
    aRecord.mHeight = static_cast<int>(lSizeY);
    aRecord.mLastBuffer = tbmilhost::BufferData(STREAM_BUFFER);
  }
  TbMdigHalt(lID);
  Check(TellBoxes().empty(), "a second Halt has nothing to stop");

  std::printf("free\n");
  TbMdigFree(lID);
  Check(TbMdigGetCamera(lID) == nullptr, "the identifier is gone");
  // Tells and records the last boxes while gRecord is still set.
  TellBoxes();
  gRecord = nullptr;
  return gFailures;
}

}  // namespace tbmilharness
