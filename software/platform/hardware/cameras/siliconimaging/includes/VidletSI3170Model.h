// The SI3170 MegaCamera: its sensor registers are written byte-counted, "ly" + register (two
// hex digits) + byte count (two hex digits) + the data bytes, least significant first, each as
// two hex digits; the count must be the register's width. Each command is echoed and ended by
// a blank line.
//
// | register | bytes | meaning                                            | power-on |
// |----------|-------|----------------------------------------------------|----------|
// | 81       | 1     | sequencer: 0 stopped, 1 free run, 3 triggered      | 1        |
// | b6       | 2     | frame length in lines past the 24 of blanking, 4 to 0x0fff | 0x060c |
// | b8       | 2     | exposure in rows, 4 to 0x0fff                      | 0x0608   |
// | da       | 1     | global gain: 0 1x, 1 2x, 2 4x, 3 8x                | 1        |
// | db, dc, dd | 1   | red, green, blue gain, as the global one           | 0        |
#pragma once

#include "VidletSiliconImagingCamera.h"

namespace tbhardware {

class VidletSI3170Model : public VidletSiliconImagingCamera {
 public:
  static constexpr const char* NAME = "Silicon Imaging SI3170";
  VidletSI3170Model();

 protected:
  bool TakeWrite(const std::string& aDigits) override;

 private:
  struct Width {
    unsigned mBytes;
    unsigned mMinimum;
  };
  std::map<unsigned, Width> mWidths;
};

}  // namespace tbhardware
