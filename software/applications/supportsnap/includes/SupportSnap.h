// The program: the report window, then the save step; and the application object that runs
// them and ends (it starts no message loop of its own).
#pragma once

#include <string>

#include "Mfc.h"
#include "TbSystemFacts.h"

// Writes aText to aPath unchanged, byte for byte; false (with the reason in aError) when the
// file cannot be created or written whole.
bool TbSaveReport(const std::string& aPath, const std::string& aText, std::string& aError);

// Runs the report window modally, then offers the save dialog and writes the report when the
// user confirms; a report that cannot be saved is told to the user.
void TbRunSupportSnap(TbSystemFacts& aFacts);

class ReportApp : public CWinApp {
 public:
  ReportApp() : CWinApp("SupportSnap") {}
  BOOL InitInstance() override;
};
