// A container for the display control, to try it by hand or by script: it registers the
// control's server, creates the control by its ProgID and places the control's window in a
// frame of its own. The frame's menu switches design and run mode and the dialog-based state,
// saves and loads the control's state, shows its property pages, and starts and stops a test
// pattern that a timer writes into an image buffer 25 times a second (mono 8, RGB 24 or Bayer
// GRBG 8). Any entry of the control can be called by name.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "MfcOleControl.h"
#include "Win32Types.h"

struct IDispatch;

namespace tbtools {

class ContainerFrame;
class PatternSource;

class TbControlContainer {
 public:
  // The frame's commands.
  enum : UINT {
    ID_DESIGN_MODE = 100,
    ID_DIALOG_BASED,
    ID_SAVE_STATE,
    ID_LOAD_STATE,
    ID_PROPERTIES,
    ID_START_PATTERN,
    ID_STOP_PATTERN,
    ID_EXIT,
  };
  static constexpr UINT PATTERN_PERIOD = 40;  // ms: 25 images a second

  TbControlContainer();
  ~TbControlContainer();
  TbControlContainer(const TbControlContainer&) = delete;
  TbControlContainer& operator=(const TbControlContainer&) = delete;

  // Registers the server at aServerPath, creates "TBDISPCOMP.TbDisplay.1" and shows it in a
  // new frame; false with aMessage saying why.
  bool Start(const std::string& aServerPath, std::string& aMessage);

  HWND Frame() const;
  HWND ControlWindow() const { return mControlWindow; }

  // An entry by name: a method with aArguments, a property read (kind "get") or write
  // ("put", the value last). Arguments: whole numbers, numbers with a point, true/false,
  // null (no object), $buffer (the pattern's buffer token), else text. aResult: the value read, or the error.
  HRESULT Call(const std::string& aKind, const std::string& aName, const std::vector<std::string>& aArguments,
               std::string& aResult);

  void SetDesignMode(bool aDesign);
  bool IsDesignMode() const { return mDesign; }
  bool SaveState(const std::string& aPath);
  bool LoadState(const std::string& aPath);
  void ShowProperties();

  // The pattern: its pixel type ("mono8", "rgb24", "bayer"), and the image it writes now.
  bool SetPattern(const std::string& aName);
  // Initialize, open one sub-display in the control's window and show the pattern there.
  bool StartPattern(std::string& aMessage);
  void StopPattern();
  bool IsPatternRunning() const { return mRunning; }
  void WritePatternImage();
  ULONG PatternImages() const;
  LONG BufferToken() const;

  // The frame's commands and sizes.
  void OnCommand(UINT aId);
  void OnFrameSize(int aWidth, int aHeight);

  const std::string& StatePath() const { return mStatePath; }
  void SetStatePath(std::string aPath) { mStatePath = std::move(aPath); }

 private:
  std::unique_ptr<ContainerFrame> mFrame;
  std::unique_ptr<PatternSource> mPattern;
  IDispatch* mControl = nullptr;
  ITbOleControl* mOle = nullptr;
  HWND mControlWindow = nullptr;
  bool mDesign = false;
  bool mRunning = false;
  std::string mStatePath = "control-state.txt";
};

}  // namespace tbtools
