// The Volmo QZ52: a two-tap Camera Link area camera with a left and a right half, of 1600 x 1200
// or 1920 x 1080 pixels, driven through the Volmo ASCII commands (TbVolmoCamera.h). Gain and
// offset channel 1 are the left half, 2 the right, gains in tenths of a dB; the test pattern
// parameter is the video mode 0 to 15 (bits 0-1 the test pattern, bits 2-3 the image flip).
//
// The two models share one constructor that takes its limits from the creator: creations run
// one after the other under a gate. The constructor sets the grabber's format parameters where
// the grabber has them, and reads the camera's dump: the firmware revision decides whether the
// exposure is sent without thousandths (a recent firmware, which also takes exposures from
// 41 µs); a revision in neither known form, a missing key or a value that does not scan ends it
// with 19.
#pragma once

#include <string>

#include "TbVolmoCamera.h"

class TbVolmoQZ52Page;

class TbVolmoQZ52 : public TbVolmoCamera {
 public:
  enum class Model { QZ52_1600X1200, QZ52_1920X1080 };
  static constexpr USHORT sLeftIndex = 1;
  static constexpr USHORT sRightIndex = 2;

  // Makes a camera of the model, one creation at a time.
  static TbVolmoQZ52* Create(TbGrabber* aGrabber, Model aModel);
  ~TbVolmoQZ52() override;

  ULONG LocalUpdate(bool aFlag) const override;
  ULONG OnApply(void* aPropertyPage) override;

  bool HasRecentFirmware() const { return mRecentFirmware; }
  // Whether a "Firmware Design Rev." text is in one of the two forms the camera gives: a number,
  // some text and "Phase" with a number (recent from phase 1.75), or four numbers joined by
  // hyphens, a word of up to three letters and two numbers (recent). aRecent tells which.
  static bool ReadFirmware(const std::string& aText, bool& aRecent);

 protected:
  explicit TbVolmoQZ52(TbGrabber* aGrabber);
  ULONG AddPropertyPage(void* aSheet) override;

 private:
  ULONG ReadCamera();

  bool mRecentFirmware;
  TbVolmoQZ52Page* mPage;
};
