/*
 * Turns script text into lists of words and carries them out on a TbControlContainer. Parse must
 * succeed first; it checks the command names and word counts, so that Run can index the required
 * words directly. Step is then called again and again, as from a timer: it hands stored lines to
 * Run until a "frames" line sets mWaitUntil, and returns so that the caller's message loop can go
 * on writing pattern images. A failing command ends the step with false, and its log line ends in
 * FAILED.
 */
#include "TbContainerScript.h"

#include <cstdlib>
#include <sstream>

#include "Mfc.h"
#include "MfcUserAction.h"
#include "TbControlContainer.h"

namespace tbtools {

namespace {

// Commands and the fewest words each takes (the command included).
const std::vector<std::pair<std::string, size_t>> kCommands = {
    {"design", 1}, {"run", 1},     {"pattern", 2},  {"start", 1},   {"stop", 1},       {"call", 2},
    {"get", 2},    {"put", 3},     {"frames", 2},   {"mouse", 4},   {"wheel", 4},      {"dblclick", 3},
    {"menu", 4},   {"command", 2}, {"save", 1},     {"load", 1},    {"properties", 1}, {"screenshot", 2}};

// Base 0 lets a script write 16 as 16 or 0x10, while a leading zero means octal: 010 gives 8. A
// word that is no number gives 0.
int Number(const std::string& aText) { return static_cast<int>(std::strtol(aText.c_str(), nullptr, 0)); }

}  // namespace

// Starts from a clean state, so one object can parse several scripts in turn. After false the
// lines before the wrong one are still stored, so such a script must not be stepped.
bool ContainerScript::Parse(const std::string& aText, std::string& aMessage) {
  mLines.clear();
  mNext = 0;
  mWaitUntil = 0;
  std::istringstream lText(aText);
  std::string lRaw;
  int lNumber = 0;
  while (std::getline(lText, lRaw)) {
    // Counts blank and comment lines too, so that messages and the log give the line as an editor
    // shows it.
    ++lNumber;
    const auto lHash = lRaw.find('#');
    if (lHash != std::string::npos) lRaw.erase(lHash);
    std::istringstream lWords(lRaw);
    Line lLine{lNumber, {}};
    for (std::string lWord; lWords >> lWord;) lLine.mWords.push_back(lWord);
    if (lLine.mWords.empty()) continue;
    bool lKnown = false;
    for (const auto& [lName, lCount] : kCommands) {
      // Names occur once in the table, so the one matching row settles the answer. Extra words
      // pass: "mouse down 10" has 3 words and is refused, "mouse down 10 20 left" has 5 and is
      // taken.
      if (lName == lLine.mWords[0]) lKnown = lLine.mWords.size() >= lCount;
    }
    if (!lKnown) {
      aMessage = "line " + std::to_string(lNumber) + ": " + lRaw;
      return false;
    }
    mLines.push_back(std::move(lLine));
  }
  return true;
}

bool ContainerScript::Step(TbControlContainer& aContainer, const std::function<bool(const std::string&)>& aScreenshot,
                           std::string& aLog) {
  // A wait left by an earlier step is polled here, without blocking: the images it counts are
  // written by a timer on this same thread.
  if (mWaitUntil != 0) {
    if (aContainer.PatternImages() < mWaitUntil) return true;
    mWaitUntil = 0;
  }
  while (mNext < mLines.size() && mWaitUntil == 0) {
    // mNext moves on before the command runs, so a failed line is not tried again by a later step.
    if (!Run(mLines[mNext++], aContainer, aScreenshot, aLog)) return false;
  }
  return true;
}

bool ContainerScript::Run(const Line& aLine, TbControlContainer& aContainer,
                          const std::function<bool(const std::string&)>& aScreenshot, std::string& aLog) {
  const std::vector<std::string>& lWords = aLine.mWords;
  const std::string& lCommand = lWords[0];
  const HWND lControl = aContainer.ControlWindow();
  std::string lResult;
  bool lDone = true;
  if (lCommand == "design" || lCommand == "run") {
    aContainer.SetDesignMode(lCommand == "design");
  } else if (lCommand == "pattern") {
    lDone = aContainer.SetPattern(lWords[1]);
  } else if (lCommand == "start") {
    lDone = aContainer.StartPattern(lResult);
  } else if (lCommand == "stop") {
    aContainer.StopPattern();
  } else if (lCommand == "call" || lCommand == "get" || lCommand == "put") {
    // The words after the name become the arguments: "put DialogBased true" passes the kind "put",
    // the name DialogBased and one argument. "call" is neither "get" nor "put", which Call treats
    // as a method.
    lDone = SUCCEEDED(aContainer.Call(lCommand, lWords[1], {lWords.begin() + 2, lWords.end()}, lResult));
  } else if (lCommand == "frames") {
    // The target is an absolute count: with 10 images written, "frames 25" waits for 35. A wait
    // with no running pattern would not end, so that case fails the line.
    mWaitUntil = aContainer.PatternImages() + static_cast<unsigned long>(Number(lWords[1]));
    lDone = aContainer.IsPatternRunning();
    if (!lDone) lResult = "no pattern is running";
  } else if (lCommand == "mouse") {
    // A word other than "down" or "up" counts as a move.
    const UINT lMessage = lWords[1] == "down" ? WM_LBUTTONDOWN : lWords[1] == "up" ? WM_LBUTTONUP : WM_MOUSEMOVE;
    const UINT lFlags = lWords.size() > 4 && lWords[4] == "left" ? 0x0001u : 0u;
    lDone = tbuser::Mouse(lControl, lMessage, CPoint(Number(lWords[2]), Number(lWords[3])), lFlags);
  } else if (lCommand == "wheel") {
    lDone = tbuser::Mouse(lControl, WM_MOUSEWHEEL, CPoint(Number(lWords[1]), Number(lWords[2])), 0,
                          static_cast<short>(Number(lWords[3])));
  } else if (lCommand == "dblclick") {
    lDone = tbuser::Mouse(lControl, WM_LBUTTONDBLCLK, CPoint(Number(lWords[1]), Number(lWords[2])));
  } else if (lCommand == "menu") {
    // The answer has to be stored before the menu opens, because the menu asks for it while
    // ContextMenu is still at work.
    TbUi::Script().AnswerMenu(static_cast<UINT>(Number(lWords[3])));
    lDone = tbuser::ContextMenu(lControl, CPoint(Number(lWords[1]), Number(lWords[2])));
    TbUi::PumpMessages();
  } else if (lCommand == "command") {
    ::SendMessage(lControl, WM_COMMAND, static_cast<WPARAM>(Number(lWords[1])));
  } else if (lCommand == "save" || lCommand == "load") {
    const std::string lPath = lWords.size() > 1 ? lWords[1] : aContainer.StatePath();
    lDone = lCommand == "save" ? aContainer.SaveState(lPath) : aContainer.LoadState(lPath);
  } else if (lCommand == "properties") {
    aContainer.ShowProperties();
  } else if (lCommand == "screenshot") {
    lDone = aScreenshot(lWords[1]);
  }
  aLog += "line " + std::to_string(aLine.mNumber) + ": " + lCommand;
  for (size_t lAt = 1; lAt < lWords.size(); ++lAt) aLog += " " + lWords[lAt];
  if (!lResult.empty()) aLog += " -> " + lResult;
  aLog += lDone ? "\n" : " FAILED\n";
  return lDone;
}

}  // namespace tbtools
