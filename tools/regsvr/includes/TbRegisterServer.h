// Registering an in-process server: its library is loaded and its DllRegisterServer (or, to
// unregister, DllUnregisterServer) is called, as the platform's regsvr32 does.
#pragma once

#include <string>

namespace tbtools {

// 0 on success; otherwise 3 when the library cannot be loaded, 4 when it lacks the export,
// 5 when the export fails. aMessage says what happened in either case.
int RegisterServer(const std::string& aPath, bool aUnregister, std::string& aMessage);

}  // namespace tbtools
