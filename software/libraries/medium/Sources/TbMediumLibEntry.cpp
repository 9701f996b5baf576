// The library's entry: its application class and the C interface.
#include <cassert>

#include "Mfc.h"
#include "TbGrabberMedium.h"
#include "TbMediumLib.h"
#include "TbResultCodes.h"

// The library's application object adds nothing to the framework's defaults. No instance is
// made here: in this framework every application object becomes the process's application,
// so one made by a library would take the place of the program's own.
class CMediumLibApp : public CWinApp {
 public:
  CMediumLibApp() : CWinApp("Trabon Medium Camera Link Library") {}
};

extern "C" void* TbGrabberMedium_Init(void) { return new (__FILE__, __LINE__) TbGrabberMedium; }

extern "C" uint32_t TbGrabberMedium_Connect(void* aHandle, const TbConfig* aConfig0, const TbConfig* aConfig1,
                                            uint32_t aFlags) {
  if (aHandle == nullptr || aConfig0 == nullptr || aConfig1 == nullptr) return TB_RESULT_INVALID_ARGUMENT;
  return static_cast<TbGrabberMedium*>(aHandle)->Connect(*aConfig0, *aConfig1, aFlags);
}
