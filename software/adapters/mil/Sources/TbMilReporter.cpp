/*
 * Shows a message box unless the host turns messages off, and asks the host again for each
 * message.
 */
#include "TbMilReporter.h"

#include "MfcPrompts.h"
#include "MilHost.h"

namespace tbmil {

bool HostShowsMessages() {
  // Starting at 1 keeps messages off if the call leaves the answer unwritten.
  LONG lAnswer = 1;
  MilOrdinal106(0x40000000, &lAnswer);
  return lAnswer != 1;
}

LONG ReportError(const std::string& aMessage, LONG aValue) {
  if (HostShowsMessages()) MessageBoxA(GetForegroundWindow(), aMessage.c_str(), CAPTION, MB_OK | MB_ICONWARNING);
  return aValue;
}

}  // namespace tbmil
