// Every module of the process can be listed with its dialog templates, as tools that look at
// all of them need; a module that goes is no longer listed.
#include <algorithm>
#include <memory>

#include "MfcTestSupport.h"

namespace {

TEST(ModuleStatesTest, ModulesAndTheirDialogsAreListedWhileTheyLive) {
  auto lModule = std::make_unique<AFX_MODULE_STATE>("Probe");
  lModule->AddDialog(TbDialogTemplate{300, "Second", CSize(0, 0), {}});
  lModule->AddDialog(TbDialogTemplate{102, "First", CSize(0, 0), {}});
  std::vector<AFX_MODULE_STATE*> lModules = TbModuleStates();
  EXPECT_NE(std::find(lModules.begin(), lModules.end(), AfxGetAppModuleState()), lModules.end());
  ASSERT_NE(std::find(lModules.begin(), lModules.end(), lModule.get()), lModules.end());
  EXPECT_EQ(lModule->DialogIds(), (std::vector<UINT>{102, 300}));
  AFX_MODULE_STATE* lGone = lModule.get();
  lModule.reset();
  lModules = TbModuleStates();
  EXPECT_EQ(std::find(lModules.begin(), lModules.end(), lGone), lModules.end());
}

}  // namespace
