// The test server: the counter component as a loadable in-process server.
#include "TestCounter.h"

namespace {

// Made when the library loads, as the platform's DllMain would.
[[maybe_unused]] tbcom::Module& sModule = TestCounterModule();

}  // namespace

TB_COM_SERVER(TestCounterModule())
