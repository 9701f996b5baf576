// Capture Bench: the static application object reads its settings before anything else runs;
// main shows every window through the Qt backend and runs the application.
#include "TbApp.h"
#include "TbQtBackend.h"

namespace {

TbApp sTheApp;

}  // namespace

int main(int aArgumentCount, char** aArguments) {
  TbQtBackend lBackend;
  return AfxWinMain(aArgumentCount, aArguments);
}
