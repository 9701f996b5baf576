// The Cohu 7700 and 7800 series at 8N1, 9600 baud: a command is 02, address 01, group 'c', a
// letter, ASCII data, a check value (the XOR of address, group, letter and data kept to its low
// four bits with bit 7 set) and 03. Queries are answered in the same frame with the query's
// letter; settings are not answered.
//
// From the camera's description, its command table:
//   C "0" | "1"          continuous (free run) or triggered
//   c                    status: 7700 "mode,0,0"; 7800 "mode,second,first,0" with mode 0 for
//                        continuous, 1 for triggered, first 0 when trigger form 0 was set
//   E "2,<index>"        exposure index (7700: 0 .. 10; 7800: 0 .. 15); e answers "002,x<index>"
//   T "0,1" | "1,<0|1>"  trigger form (7800); T "0" applies the settings (7700)
//   F "<line>,<value>"   window: 7700 lines 0 (first) and 1 (last); 7800 0 .. 3 (x0, x1, y0, y1)
//                        and 4 (windowing off 0, on 1); f answers 7700 "first,last", 7800
//                        "x0,x1,y0,y1"
//   B "1,<gain>" | "0,<offset>"  gain and offset; b answers "offset,gain" (7700 "%04u,%03u")
//   r                    product identifier "<model>v<version>"
//   D                    reset
// The description gives no refusal and no ranges beyond the numbers' digits: this model
// ignores a frame whose check value is wrong, an unknown letter and malformed data (it answers
// nothing and changes nothing), takes gain and offset as up to 3 and 4 digits (7700) or up to
// 255 (7800), and keeps the window lines as sent.
#pragma once

#include <string>

#include "VidletSerialPeer.h"

namespace tbhardware {

class VidletCohuCamera : public VidletFramedPeer {
 public:
  static constexpr const char* NAME_7700 = "Cohu 7700";
  static constexpr const char* NAME_7800 = "Cohu 7800";
  static constexpr const char* LINE = "8N1-9600";

  struct State {
    bool mContinuous = true;
    bool mTriggerFirst = false;
    bool mTriggerSecond = false;
    long mExposureIndex = 10;
    long mGain = 100;
    long mOffset = 20;
    // 7700: the first and last lines; 7800: x0, x1, y0, y1 and windowing on.
    long mWindow[4] = {0, 0, 0, 0};
    bool mWindowing = false;
    int mResets = 0;
    int mApplies = 0;
    std::string mProductID = "7712v2.10";
  };

  explicit VidletCohuCamera(bool a7700);

  State GetState() const;
  // A state the camera holds, also one it would never be sent.
  void Preset(const State& aState);
  // The time the camera takes before it answers (default 3 ms).
  void SetAnswerDelay(ULONG aDelayMs);
  // The frame the camera answers aData with for aLetter, with its check value.
  static VidletBytes FrameOf(char aLetter, const std::string& aData);

 protected:
  void OnFrame(const VidletBytes& aFrame, VidletReply& aReply) override;

 private:
  // The answer's data for a query, empty for a setting; false for a frame the camera ignores.
  bool Take(char aLetter, const std::string& aData, std::string& aAnswer, bool& aAnswers);

  bool m7700;
  State mState;
  ULONG mDelayMs = 3;
};

}  // namespace tbhardware
