// The address GrabNic takes on a network interface, written where it reads it when it starts.
#pragma once

#include <string>

// False when there is no such interface.
bool SetGrabNicInterfaceAddress(const std::string& aInterface, const std::string& aAddress);
