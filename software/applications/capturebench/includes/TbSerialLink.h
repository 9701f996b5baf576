// The Device page's "Enable Serial Port Link..." button: links the connected device's serial
// port 1 to the PC (a pseudo-terminal here) with the line settings the user picks, or ends a
// running link. Failures are shown with the device's error text.
#pragma once

#include <string>

class TbDevice;

// The button's caption after the change; aCaption when nothing changed.
std::string TbToggleSerialLink(TbDevice& aDevice, const std::string& aCaption);
