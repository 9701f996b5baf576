// dialog-gallery [folder]: writes one PNG per dialog template of the tree into folder
// (default "dialog-gallery"), with what the render check finds beside it in problems.txt.
// Run it on the offscreen platform, or under a real display to see the windows as drawn there;
// QT_QPA_PLATFORM=offscreen:configfile=tools/dialogs/screens/dpi144.json with
// QT_ENABLE_HIGHDPI_SCALING=0 shows them at 144 dpi.
#include <QApplication>
#include <cstdio>
#include <filesystem>
#include <fstream>

#include "TbQtBackend.h"
#include "TbQtLayoutCheck.h"
#include "TbTemplateShow.h"

int main(int aArgumentCount, char** aArguments) {
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  const std::filesystem::path lFolder = aArgumentCount > 1 ? aArguments[1] : "dialog-gallery";
  std::error_code lError;
  std::filesystem::create_directories(lFolder, lError);
  if (lError) {
    std::fprintf(stderr, "dialog-gallery: %s: %s\n", lFolder.c_str(), lError.message().c_str());
    return 2;
  }
  TbQtBackend lBackend;
  for (const std::string& lFailure : TbLoadTreeLibraries()) std::fprintf(stderr, "dialog-gallery: %s\n", lFailure.c_str());
  std::ofstream lProblems(lFolder / "problems.txt");
  int lWritten = 0;
  int lFaulty = 0;
  for (const TbTemplateRef& lTemplate : TbRegisteredTemplates()) {
    TbShownTemplate lShown(lTemplate);
    if (lShown.Window() == nullptr) {
      std::fprintf(stderr, "dialog-gallery: %s could not be shown\n", lTemplate.mName.c_str());
      ++lFaulty;
      continue;
    }
    const std::vector<std::string> lFound = TbCheckLayout(lBackend, lShown.Window());
    for (const std::string& lProblem : lFound) lProblems << lTemplate.mName << ": " << lProblem << "\n";
    lFaulty += lFound.empty() ? 0 : 1;
    const std::filesystem::path lPng = lFolder / (lTemplate.mName + ".png");
    if (lBackend.Render(lShown.Window(), lPng.string())) {
      std::printf("%s\n", lPng.c_str());
      ++lWritten;
    } else {
      std::fprintf(stderr, "dialog-gallery: %s not written\n", lPng.c_str());
    }
  }
  std::printf("%d pictures, %d templates with problems (see %s)\n", lWritten, lFaulty, (lFolder / "problems.txt").c_str());
  return lFaulty == 0 ? 0 : 1;
}
