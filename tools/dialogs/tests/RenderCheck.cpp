// Every dialog template of the tree shown offscreen at the screen density the environment sets
// (CTest runs it at 96 and at 144 dpi): no control a user cannot reach, no text wider than its
// control, no controls on top of each other but those stacked on purpose.
#include <gtest/gtest.h>

#include "TbQtBackend.h"
#include "TbQtLayoutCheck.h"
#include "TbQtTestSupport.h"
#include "TbTemplateShow.h"

namespace {

class TemplateRendersWell : public ::testing::Test {
 public:
  TemplateRendersWell(TbQtBackend& aBackend, TbTemplateRef aTemplate) : mBackend(aBackend), mTemplate(std::move(aTemplate)) {}
  void TestBody() override {
    TbShownTemplate lShown(mTemplate);
    ASSERT_NE(lShown.Window(), nullptr) << mTemplate.mName << " could not be shown";
    for (const std::string& lProblem : TbCheckLayout(mBackend, lShown.Window())) ADD_FAILURE() << lProblem;
  }
  void TearDown() override { TbUi::Reset(); }

 private:
  TbQtBackend& mBackend;
  TbTemplateRef mTemplate;
};

}  // namespace

int main(int aArgumentCount, char** aArguments) {
  ::testing::InitGoogleTest(&aArgumentCount, aArguments);
  TbQtBackend lBackend;
  const std::vector<std::string> lFailed = TbLoadTreeLibraries();
  const std::vector<TbTemplateRef> lTemplates = TbRegisteredTemplates();
  ::testing::RegisterTest("TreeLibraries", "AllLoad", nullptr, nullptr, __FILE__, __LINE__, [lFailed]() -> ::testing::Test* {
    struct Loaded : ::testing::Test {
      explicit Loaded(std::vector<std::string> aFailed) : mFailed(std::move(aFailed)) {}
      void TestBody() override {
        for (const std::string& lFailure : mFailed) ADD_FAILURE() << lFailure;
      }
      std::vector<std::string> mFailed;
    };
    return new Loaded(lFailed);
  });
  for (const TbTemplateRef& lTemplate : lTemplates) {
    ::testing::RegisterTest("DialogTemplates", lTemplate.mName.c_str(), nullptr, nullptr, __FILE__, __LINE__,
                            [&lBackend, lTemplate]() -> ::testing::Test* { return new TemplateRendersWell(lBackend, lTemplate); });
  }
  return RUN_ALL_TESTS();
}
