// The library exports the 71 names of its interface and nothing else, and binds its own calls
// to itself, so a dispatcher exporting the same names never stands in for them.
#include <gtest/gtest.h>

#include <dlfcn.h>

#include <set>
#include <string>

#include "ElfExports.h"
#include "PfExportSets.h"
#include "Mv1024TestSupport.h"
#include "TbBuildPath.h"

namespace {

TEST(Mv1024ExportsTest, ExportsExactlyItsSeventyOneNames) {
  std::set<std::string> lExpected = kCommon;
  for (const auto* lSet : {&kWithDac, &kWithWrapper, &kOwn}) lExpected.insert(lSet->begin(), lSet->end());
  ASSERT_EQ(lExpected.size(), 71u);
  EXPECT_EQ(ReadElfExports(PF_MV1024_LIBRARY), lExpected);
  // Its own calls (the property engine's pfReadEeprom, say) never go to a dispatcher's.
  EXPECT_TRUE(ElfBindsSymbolically(PF_MV1024_LIBRARY));
}

TEST(Mv1024ExportsTest, LoadedByNameItsCallsStayInside) {
  void* lLibrary = dlopen(PF_MV1024_LIBRARY, RTLD_NOW | RTLD_LOCAL);
  ASSERT_NE(lLibrary, nullptr) << dlerror();
  using ErrorString = const char* (*)(int);
  const auto lText = reinterpret_cast<ErrorString>(dlsym(lLibrary, "pfGetErrorString"));
  ASSERT_NE(lText, nullptr);
  EXPECT_STREQ(lText(-924), "Unknown Error 0xfffffc64");
  EXPECT_EQ(dlsym(lLibrary, "PfReadHeader"), nullptr);  // the core stays inside
  EXPECT_EQ(dlsym(lLibrary, "MvResetCache"), nullptr);
  dlclose(lLibrary);
}

}  // namespace
