// Camera models by name: the first registration of a name holds, unknown names give nothing.
#include <gtest/gtest.h>

#include <algorithm>

#include "VidletCameraRegistry.h"
#include "VidletUnitOptions.h"

namespace {

using tbhardware::VidletCameraRegistry;

// Add takes a name once, and only with a usable factory; Create runs that factory anew on each
// call, which lMade counts.
TEST(CameraRegistryTest, ModelsByName) {
  int lMade = 0;
  const auto lEcho = [&lMade] {
    ++lMade;
    return std::make_unique<tbhardware::VidletEchoPeer>();
  };
  EXPECT_TRUE(VidletCameraRegistry::Add("Test Echo Z", lEcho));
  EXPECT_TRUE(VidletCameraRegistry::Add("Test Echo A", lEcho));
  // This factory makes nothing, so the non-null results of Create below also show that it did not
  // replace the first.
  EXPECT_FALSE(VidletCameraRegistry::Add("Test Echo Z", [] { return nullptr; }));
  EXPECT_FALSE(VidletCameraRegistry::Add("", lEcho));
  EXPECT_FALSE(VidletCameraRegistry::Add("Test Nothing", nullptr));
  EXPECT_NE(VidletCameraRegistry::Create("Test Echo Z"), nullptr);
  EXPECT_NE(VidletCameraRegistry::Create("Test Echo Z"), nullptr);
  EXPECT_EQ(lMade, 2);  // a new camera each time
  // A name must match whole: the beginning of two registered names finds neither.
  EXPECT_EQ(VidletCameraRegistry::Create("Test Echo"), nullptr);
  EXPECT_TRUE(VidletCameraRegistry::Has("Test Echo A"));
  EXPECT_FALSE(VidletCameraRegistry::Has("Test Nothing"));
  const std::vector<std::string> lNames = VidletCameraRegistry::GetNames();
  EXPECT_TRUE(std::is_sorted(lNames.begin(), lNames.end()));
  const auto lA = std::find(lNames.begin(), lNames.end(), "Test Echo A");
  ASSERT_NE(lA, lNames.end());
  // Z was added before A, so standing right after it comes from sorting, not from the order of
  // registration.
  EXPECT_EQ(*(lA + 1), "Test Echo Z");
}

}  // namespace
