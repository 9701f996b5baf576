// NicSetup: the driver installation sheet on screen (Qt) over the simulated system.
#include "NicSetupApp.h"
#include "TbQtBackend.h"

namespace {
NicSetupApp gApplication;
}  // namespace

int main(int aArgumentCount, char** aArguments) {
  TbQtBackend lBackend;
  return AfxWinMain(aArgumentCount, aArguments);
}
