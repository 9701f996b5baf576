// Scripts of the control container, one command a line ('#' starts a comment):
//   design | run                      the container's mode
//   pattern mono8|rgb24|bayer         the test pattern's pixel type
//   start | stop                      show the pattern in one sub-display, or stop
//   call|get|put <entry> [args...]    an entry of the control by name (put: the value last)
//   frames <n>                        wait until n more pattern images were written
//   mouse down|move|up <x> <y> [left] a mouse message at a point of the control's window
//   wheel <x> <y> <delta>             a wheel turn there
//   dblclick <x> <y>                  a left double click there
//   menu <x> <y> <command>            the context menu there, answered with a command
//   command <id>                      a command to the control's window
//   save [file] | load [file]         the control's state
//   properties                        the control's property pages
//   screenshot <name>                 a picture of the container's window
#pragma once

#include <functional>
#include <string>
#include <vector>

namespace tbtools {

class TbControlContainer;

class ContainerScript {
 public:
  // false with aMessage naming the first line that is wrong.
  bool Parse(const std::string& aText, std::string& aMessage);
  bool Done() const { return mNext >= mLines.size() && mWaitUntil == 0; }
  // Runs commands up to the next wait; aLog gets a line for each; false when a command fails.
  bool Step(TbControlContainer& aContainer, const std::function<bool(const std::string&)>& aScreenshot,
            std::string& aLog);

 private:
  struct Line {
    int mNumber = 0;
    std::vector<std::string> mWords;
  };
  bool Run(const Line& aLine, TbControlContainer& aContainer,
           const std::function<bool(const std::string&)>& aScreenshot, std::string& aLog);

  std::vector<Line> mLines;
  size_t mNext = 0;
  unsigned long mWaitUntil = 0;  // the pattern image count a "frames" waits for
};

}  // namespace tbtools
