// SupportSnap: the report window on screen (Qt), then the save dialog; the program then ends.
#include "SupportSnap.h"
#include "TbQtBackend.h"

namespace {
ReportApp gApplication;
}  // namespace

int main(int aArgumentCount, char** aArguments) {
  TbQtBackend lBackend;
  return AfxWinMain(aArgumentCount, aArguments);
}
