// The base of every Adimec camera and its command protocol on the camera serial port (port 1,
// "8N1-57600"): a command is "@", a mnemonic, its decimal arguments (several separated by ";")
// and a carriage return; the camera acknowledges every command and query with 0x06, and answers
// a query after that with a line "@<value text>\r".
//
// Every transaction empties the answer queue, sends the command byte by byte (1 ms apart),
// waits up to 5 s on the clock seam for the acknowledge and, for a query, up to 5 s more for
// the reply line, which may hold at most 256 bytes. Failures are recorded in the camera, each
// text opened by "<user> (<command>): " but the time-out's:
//   no acknowledge                   19 "Timeout while waiting for serial data from the camera"
//   no whole reply line              the device's time-out (30), prefix + its text
//   no 0x06, no "@", a short number  19 prefix + "Invalid response from camera"
//   a device failure                 the device's code, prefix + its text (at most 254 characters)
#pragma once

#include <initializer_list>
#include <string>

#include "TbCameraLink.h"

namespace tbadimec {

inline constexpr ULONG PORT = 1;
inline constexpr const char* PORT_SETTINGS = "8N1-57600";
inline constexpr UCHAR ACK = 0x06;
inline constexpr UINT MAX_REPLY_SIZE = 256;
inline constexpr size_t MAX_ERROR_TEXT = 254;

// Reads up to aCount decimal numbers separated by ";" from aText the way "%d;%d;%d" scans:
// blanks may precede each number, which may carry a sign; the count converted, stopping at the
// first field that does not (a number outside the range of int does not convert).
int ScanValues(const char* aText, int* aValues, int aCount);
// "<aUser> (<aCommand>): ".
std::string ErrorPrefix(const char* aUser, const char* aCommand);
// The model and serial number of an identification reply: leading double quotes dropped, the
// model before the first " S/N:", the serial number after it (empty when there is none).
void SplitIdentification(const std::string& aReply, std::string& aModel, std::string& aSerialNumber);
// "@<aMnemonic><aValues separated by ;>\r".
std::string Command(const char* aMnemonic, std::initializer_list<LONGLONG> aValues);
// The end of one wait for the camera, on the clock seam.
LONGLONG Deadline();

}  // namespace tbadimec

class TbAdimecCamera : public TbCameraLink {
 public:
  TbAdimecCamera(TbGrabber* aGrabber, const TbCameraLimits& aLimits);
  ~TbAdimecCamera() override;

 protected:
  ULONG SendCameraCommand(const char* aCommand, const char* aUser) const;
  ULONG QueryCamera(const char* aCommand, TbString& aAnswer, const char* aUser) const;
  ULONG QueryCamera(const char* aCommand, int& aValue, const char* aUser) const;
  ULONG QueryCamera(const char* aCommand, int& aValue1, int& aValue2, const char* aUser) const;
  ULONG QueryCamera(const char* aCommand, int& aValue1, int& aValue2, int& aValue3, const char* aUser) const;
  // "@OR?\r" into the pixel type: 8 bits grey, or 10 bits normalised or else packed as the
  // grabber is set; any other resolution gives 19 "Invalid image resolution from camera".
  ULONG ReadPixelType(const char* aUser);

 private:
  ULONG QueryValues(const char* aCommand, int* aValues, int aCount, const char* aUser) const;
  // Copies the device's error with the prefix in front; aResult stands in for a device that
  // recorded no code of its own.
  ULONG ReportDeviceFailure(const std::string& aPrefix, ULONG aResult) const;
  ULONG ReportInvalidResponse(const std::string& aPrefix) const;
  ULONG ReportTimeout() const;
};
