// The grabber interface header stands on its own and keeps its flags apart.
#include <gtest/gtest.h>

#include <type_traits>

#include "TbGrabber.h"

namespace {

// The medium-mode grabber's connect flag (bit 24) must stay free of the grabber's own.
constexpr ULONG kMediumConnectFlag = 0x01000000;

static_assert(std::is_base_of_v<TbPersistentRepository, TbGrabber>);
static_assert(std::has_virtual_destructor_v<TbGrabber>);
static_assert((TbGrabber::FLAG_NO_WAIT & TbGrabber::FLAG_NO_FLUSH) == 0);
static_assert((TbGrabber::FLAG_NO_WAIT & TbGrabber::FLAG_GRAB_RECORDING) == 0);
static_assert((TbGrabber::FLAG_NO_FLUSH & TbGrabber::FLAG_GRAB_RECORDING) == 0);
static_assert((TbGrabber::FLAG_REUSE_SETTINGS & kMediumConnectFlag) == 0);
static_assert(TB_GRABBER_FIRST_VIDEO_CHANNEL == 35 && TB_GRABBER_IMAGE_SIZE == 32);

TEST(GrabberInterfaceTest, PerChannelParametersDoNotMeet) {
  // Channels and taps are numbered below 16, so each base keeps its own block.
  const ULONG lBases[] = {TB_GRABBER_FORCE_SINGLE_SHOT, TB_GRABBER_FRAME_SKIP,
                          TB_GRABBER_GPIO_TRIGGER,      TB_GRABBER_AUTO_INTERNAL_RETRIGGER,
                          TB_GRABBER_PIPE_COUNT,        TB_GRABBER_TAP_FLAG_A,
                          TB_GRABBER_TAP_FLAG_B};
  for (ULONG lAt = 0; lAt + 1 < std::size(lBases); ++lAt) {
    EXPECT_EQ(lBases[lAt + 1] - lBases[lAt], 0x10u);
  }
  EXPECT_GT(TB_GRABBER_FORCE_SINGLE_SHOT, TB_GRABBER_PARAMETER_42);
  EXPECT_LT(TB_GRABBER_TAP_FLAG_B + 0xF, TB_GRABBER_MEDIUM_MODE);
}

}  // namespace
