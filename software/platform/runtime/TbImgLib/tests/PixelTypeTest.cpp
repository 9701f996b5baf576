/*
 * Checks the pixel type factory: the sizes it reports for known identifiers, its answer to unknown
 * ones, and the lookup of converters through type objects. The expected sizes come from the table
 * shared with the converter tests, so a new identifier needs a row there. Shared types and
 * converters are compared by address as well as by content, because repeated lookups must return
 * the same object.
 */
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "TbPixelConverter.h"
#include "TbPixelType.h"
#include "TbPixelTypeFactory.h"
#include "PixelIdentifiers.h"

namespace {

// Runs the same checks on the factory's shared object and on one created for the caller, so the
// two ways of getting a type cannot drift apart. The created object belongs to the caller, hence
// the unique_ptr.
TEST(PixelTypeTest, SizesOfEveryIdentifier) {
  for (const SizeCase& lCase : EveryIdentifier()) {
    SCOPED_TRACE(::testing::Message() << std::hex << "0x" << lCase.mID);
    ASSERT_TRUE(TbPixelTypeFactory::HasPixelType(lCase.mID));
    const TbPixelType& lShared = TbPixelTypeFactory::GetPixelType(lCase.mID);
    EXPECT_EQ(&lShared, &TbPixelTypeFactory::GetPixelType(lCase.mID));
    std::unique_ptr<TbPixelType> lOwn(TbPixelTypeFactory::CreatePixelType(lCase.mID));
    ASSERT_NE(lOwn, nullptr);
    // The cast gives both list elements one pointer type, which the braced list needs for its type
    // to be deduced.
    for (const TbPixelType* lType : {&lShared, static_cast<const TbPixelType*>(lOwn.get())}) {
      EXPECT_EQ(lType->GetTypeID(), lCase.mID);
      EXPECT_EQ(lType->GetPixelBitSize(), lCase.mBits);
      EXPECT_EQ(lType->GetPixelByteSize(), lCase.mBytes);
      EXPECT_EQ(lType->GetBufferSizeFor(5, 3), lCase.mBuffer5x3);
      // The mask drops the flag bits above the family digit: 0x410003 leaves 0x10000 and is grey,
      // while 0x80001 leaves 0x80000 and is not, although it holds 8-bit samples.
      EXPECT_EQ(lType->IsGrayscale(), (lCase.mID & 0xF0000) == 0x10000);
    }
  }
}

// An unknown identifier still yields a usable reference from GetPixelType: it repeats the
// identifier asked for and has size 0. CreatePixelType returns null instead. The values include
// known members with flags they do not accept, a negative one and one beyond 32 bits.
TEST(PixelTypeTest, UnknownIdentifiers) {
  const LONGLONG lUnknown[] = {0,         0x10000,   0x10006,    0x30001,    0x20006,
                               0x20016,   0x40003,   0x80002,    0x410001,   0x410005,
                               0x820003,  0x8010001, 0x1020001,  0x20000000, -1,
                               0x100000000LL, 0x2840002, 0x2000B,  0x2000D,    0x420009,
                               0x102000A};
  for (const LONGLONG lID : lUnknown) {
    SCOPED_TRACE(::testing::Message() << std::hex << "0x" << lID);
    EXPECT_FALSE(TbPixelTypeFactory::HasPixelType(lID));
    EXPECT_EQ(TbPixelTypeFactory::CreatePixelType(lID), nullptr);
    const TbPixelType& lType = TbPixelTypeFactory::GetPixelType(lID);
    EXPECT_EQ(lType.GetTypeID(), lID);
    EXPECT_EQ(lType.GetPixelByteSize(), 0);
    EXPECT_EQ(lType.GetBufferSizeFor(640, 480), 0u);
  }
}

TEST(PixelTypeTest, TargetTypesAndCallerBuiltTypes) {
  EXPECT_EQ(TbBGR32().GetTypeID(), 0x20003);
  EXPECT_EQ(TbGrayscale8().GetTypeID(), 0x10001);
  EXPECT_EQ(TbRGB24().GetTypeID(), 0x820002);
  EXPECT_EQ(TbBGR32().GetBufferSizeFor(640, 480), 640u * 480u * 4u);
  // 70000 x 70000 x 4 is 19,600,000,000 bytes, more than a ULONG holds; the size must stop at the
  // maximum and not wrap to a small, plausible number.
  EXPECT_EQ(TbBGR32().GetBufferSizeFor(70000, 70000), 0xFFFFFFFFu);

  // A type built by the caller reports the sizes it was given and finds the library's
  // converters by identifier.
  const TbPixelType lTarget(0x20007, 32, 4, false);
  const TbPixelType lPacked(0x410003, 12, 2, true);
  // Each line is rounded up separately: 3 x 12 = 36 bits take 5 bytes, so two lines take 10.
  // Rounding the whole image once would give 9.
  EXPECT_EQ(lPacked.GetBufferSizeFor(3, 2), 10u);
  const TbPixelType& lBayer = TbPixelTypeFactory::GetPixelType(0x20010);
  ASSERT_TRUE(lBayer.HasConverterTo(lTarget));
  ASSERT_TRUE(lTarget.HasConverterFrom(lBayer));
  const TbPixelConverter& lConverter = lBayer.GetConverterTo(lTarget);
  // All three routes, from the source type, from the target type and by identifiers, must end at
  // the same converter object.
  EXPECT_EQ(&lConverter, &lTarget.GetConverterFrom(lBayer));
  EXPECT_EQ(&lConverter, &TbPixelTypeFactory::GetConverter(0x20010, 0x20007));
  EXPECT_EQ(lConverter.GetSourceType(), 0x20010);
  EXPECT_EQ(lConverter.GetDestinationType(), 0x20007);
  EXPECT_EQ(lConverter.GetSourceByteSize(10), 10u);
  EXPECT_EQ(lConverter.GetDestinationByteSize(10), 40u);
  EXPECT_FALSE(TbGrayscale8().HasConverterFrom(lBayer));
}

}  // namespace
