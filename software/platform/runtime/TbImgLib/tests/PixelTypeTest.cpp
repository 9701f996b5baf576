#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "TbPixelConverter.h"
#include "TbPixelType.h"
#include "TbPixelTypeFactory.h"

namespace {

struct SizeCase {
  LONGLONG mID;
  USHORT mBits;
  USHORT mBytes;
  ULONG mBuffer5x3;  // bytes of a 5 x 3 image: packed lines end on a byte boundary
};

std::vector<SizeCase> EveryIdentifier() {
  std::vector<SizeCase> lCases;
  for (LONGLONG lMember = 1; lMember <= 5; ++lMember) {
    const USHORT lBits = static_cast<USHORT>(8 + 2 * (lMember - 1));
    for (const LONGLONG lFlags : {0x0, 0x100000, 0x200000, 0x300000}) {
      lCases.push_back({0x10000 + lMember + lFlags, lBits, lBits == 8 ? USHORT{1} : USHORT{2},
                        lBits == 8 ? 15u : 30u});
    }
  }
  const SizeCase lOthers[] = {
      {0x20001, 16, 2, 30},    {0x20002, 24, 3, 45},    {0x20003, 32, 4, 60},
      {0x20004, 48, 6, 90},    {0x20005, 64, 8, 120},   {0x120004, 48, 6, 90},
      {0x120005, 64, 8, 120},  {0x20007, 32, 4, 60},    {0x420002, 24, 3, 45},
      {0x820002, 24, 3, 45},   {0x20010, 8, 1, 15},     {0x20011, 10, 2, 30},
      {0x20012, 12, 2, 30},    {0x20013, 8, 1, 15},     {0x20014, 10, 2, 30},
      {0x20015, 12, 2, 30},    {0x120011, 10, 2, 30},   {0x120012, 12, 2, 30},
      {0x120014, 10, 2, 30},   {0x120015, 12, 2, 30},   {0x220014, 10, 2, 30},
      {0x320014, 10, 2, 30},   {0x410002, 10, 2, 21},   {0x410003, 12, 2, 24},
      {0x420011, 10, 2, 21},   {0x420012, 12, 2, 24},   {0x420014, 10, 2, 21},
      {0x420015, 12, 2, 24},   {0x40001, 16, 2, 30},    {0x40002, 20, 4, 60},
      {0x140001, 16, 2, 30},   {0x140002, 20, 4, 60},   {0x240001, 16, 2, 30},
      {0x240002, 20, 4, 60},   {0x340001, 16, 2, 30},   {0x340002, 20, 4, 60},
      {0x40005, 24, 3, 45},    {0x440005, 24, 3, 45},   {0x80001, 8, 1, 15},
      {0x1010001, 8, 1, 15},   {0x1020010, 8, 1, 15},   {0x1410002, 10, 2, 21},
      {0x1410003, 12, 2, 24},  {0x1420011, 10, 2, 21},  {0x2010001, 8, 1, 15},
      {0x2020010, 8, 1, 15},   {0x2020013, 8, 1, 15},   {0x2410002, 10, 2, 21},
      {0x2420011, 10, 2, 21},  {0x2420014, 10, 2, 21},  {0x4010001, 8, 1, 15},
      {0x4020010, 8, 1, 15},   {0x4020013, 8, 1, 15},   {0x4410002, 10, 2, 21},
      {0x4420011, 10, 2, 21},  {0x4420014, 10, 2, 21},  {0x10010001, 8, 1, 15},
  };
  lCases.insert(lCases.end(), std::begin(lOthers), std::end(lOthers));
  return lCases;
}

TEST(PixelTypeTest, SizesOfEveryIdentifier) {
  for (const SizeCase& lCase : EveryIdentifier()) {
    SCOPED_TRACE(::testing::Message() << std::hex << "0x" << lCase.mID);
    ASSERT_TRUE(TbPixelTypeFactory::HasPixelType(lCase.mID));
    const TbPixelType& lShared = TbPixelTypeFactory::GetPixelType(lCase.mID);
    EXPECT_EQ(&lShared, &TbPixelTypeFactory::GetPixelType(lCase.mID));
    std::unique_ptr<TbPixelType> lOwn(TbPixelTypeFactory::CreatePixelType(lCase.mID));
    ASSERT_NE(lOwn, nullptr);
    for (const TbPixelType* lType : {&lShared, static_cast<const TbPixelType*>(lOwn.get())}) {
      EXPECT_EQ(lType->GetTypeID(), lCase.mID);
      EXPECT_EQ(lType->GetPixelBitSize(), lCase.mBits);
      EXPECT_EQ(lType->GetPixelByteSize(), lCase.mBytes);
      EXPECT_EQ(lType->GetBufferSizeFor(5, 3), lCase.mBuffer5x3);
      EXPECT_EQ(lType->IsGrayscale(), (lCase.mID & 0xF0000) == 0x10000);
    }
  }
}

TEST(PixelTypeTest, UnknownIdentifiers) {
  const LONGLONG lUnknown[] = {0,         0x10000,   0x10006,    0x30001,    0x20006,
                               0x20016,   0x40003,   0x80002,    0x410001,   0x410005,
                               0x820003,  0x8010001, 0x1020001,  0x20000000, -1,
                               0x100000000LL, 0x2840002};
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
  EXPECT_EQ(TbBGR32().GetBufferSizeFor(70000, 70000), 0xFFFFFFFFu);

  // A type built by the caller reports the sizes it was given and finds the library's
  // converters by identifier.
  const TbPixelType lTarget(0x20007, 32, 4, false);
  const TbPixelType lPacked(0x410003, 12, 2, true);
  EXPECT_EQ(lPacked.GetBufferSizeFor(3, 2), 10u);
  const TbPixelType& lBayer = TbPixelTypeFactory::GetPixelType(0x20010);
  ASSERT_TRUE(lBayer.HasConverterTo(lTarget));
  ASSERT_TRUE(lTarget.HasConverterFrom(lBayer));
  const TbPixelConverter& lConverter = lBayer.GetConverterTo(lTarget);
  EXPECT_EQ(&lConverter, &lTarget.GetConverterFrom(lBayer));
  EXPECT_EQ(&lConverter, &TbPixelTypeFactory::GetConverter(0x20010, 0x20007));
  EXPECT_EQ(lConverter.GetSourceType(), 0x20010);
  EXPECT_EQ(lConverter.GetDestinationType(), 0x20007);
  EXPECT_EQ(lConverter.GetSourceByteSize(10), 10u);
  EXPECT_EQ(lConverter.GetDestinationByteSize(10), 40u);
  EXPECT_FALSE(TbGrayscale8().HasConverterFrom(lBayer));
}

}  // namespace
