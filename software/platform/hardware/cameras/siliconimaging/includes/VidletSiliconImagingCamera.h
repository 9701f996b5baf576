// The Silicon Imaging cameras as camera models: ASCII commands at 8N1, 9600 baud, each ended by
// a carriage return, writing the sensor's registers and its pixel clock:
//
// | command            | meaning                                                  |
// |--------------------|----------------------------------------------------------|
// | "ly" r... v...     | write value v to sensor register r (hex digits, widths per model) |
// | "lc" hhhhhh        | load the pixel clock synthesizer word (six hex digits)    |
// | "c"                | free-running (continuous) acquisition                    |
// | "f"                | triggered acquisition                                    |
// | "b"                | reload the register image into the sensor (the models that have it) |
//
// Each command taken is answered; the form of the answer is the camera's (Answer below): the
// SI1280's firmware acknowledges with a short prompt, the cameras with the newer firmware echo
// the command and end the answer with a blank line. A command the camera does not know, a value
// wider than its register, a register it does not have, is answered "?" in the same form and
// changes nothing. The manual is silent on the answers' wording: the model takes the shortest
// text that has the form.
//
// The model keeps its register image (Register), the last clock word (ClockWord) and the mode
// letter (Mode); Preset sets a register as a camera might hold it.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "VidletSerialPeer.h"

namespace tbhardware {

class VidletSiliconImagingCamera : public VidletFramedPeer {
 public:
  static constexpr const char* LINE = "8N1-9600";

  enum class Answer {
    Prompt,     // ">" after each command
    BlankLine,  // the command echoed, then "\r\n\r\n"
    Silent,     // nothing at all (a camera whose answers are switched off)
    Endless,    // 255 bytes of status text without a blank line (a firmware in its debug output)
  };

  // One sensor register: its number and the largest value it holds.
  struct RegisterSpec {
    unsigned mNumber;
    unsigned mMaximum;
    unsigned mPowerOn;
  };

  // Registers written as aRegisterDigits hex digits of number and aValueDigits of value.
  VidletSiliconImagingCamera(size_t aRegisterDigits, size_t aValueDigits, std::vector<RegisterSpec> aRegisters,
                             Answer aAnswer, bool aHasReload);

  // The register's value, -1 for a register the camera does not have.
  long Register(unsigned aNumber) const;
  void Preset(unsigned aNumber, unsigned aValue);
  std::string ClockWord() const;
  // 'c', 'f', or 0 before either came.
  char Mode() const;
  int CountReloads() const;
  void SetAnswer(Answer aAnswer);
  void SetAnswerDelay(ULONG aDelayMs);
  // The commands it received, each without its carriage return.
  std::vector<std::string> GetCommands() const;

 protected:
  void OnFrame(const VidletBytes& aFrame, VidletReply& aReply) override;
  VidletBytes RefusalOf(const VidletBytes& aFrame) const override;
  // Whether the camera takes a register write; a model with registers of several widths
  // overrides it. Called with mLock held.
  virtual bool TakeWrite(const std::string& aDigits);

  std::map<unsigned, unsigned> mRegisters;
  std::map<unsigned, unsigned> mMaxima;

 private:
  bool Apply(const std::string& aCommand);
  VidletBytes AnswerTo(const std::string& aText, bool aTaken) const;

  size_t mRegisterDigits;
  size_t mValueDigits;
  bool mHasReload;
  Answer mAnswer;
  ULONG mDelayMs;
  std::string mClockWord;
  char mMode = 0;
  int mReloads = 0;
};

}  // namespace tbhardware
