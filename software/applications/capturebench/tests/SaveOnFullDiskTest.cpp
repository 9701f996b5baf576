// The image-ID list on a disk that runs full while the saving thread writes it: the thread
// stops at the line that does not fit, says why, and has counted only the lines on the disk.
#include <cstdio>
#include <filesystem>

#include "SmallDisk.h"
#include "TbImageBuffer.h"
#include "TbPixelTypeID.h"
#include "TbResultCodes.h"
#include "TbSavingThread.h"
#include "TrabonTestSupport.h"
#include "Win32Clock.h"

namespace {

class SaveOnFullDiskTest : public TrabonTest {
 protected:
  tbplatform::VirtualClockScope mRealTime{tbplatform::ClockMode::Real};
};

TEST_F(SaveOnFullDiskTest, TheIdListCountsOnlyTheLinesOnTheDisk) {
  // Two pages, one taken: 4096 bytes hold 455 lines of nine characters and one byte more.
  TbSmallDisk lDisk(mFolder + "disk", 8192);
  TB_NEED_SMALL_DISK(lDisk);
  lDisk.Fill(4096);
  const std::string lPath = lDisk.Folder() + "/ids.txt";
  std::FILE* lFile = std::fopen(lPath.c_str(), "wt");
  ASSERT_NE(lFile, nullptr);

  TbImageBuffer lBuffer(8, 2, TbPixelTypeID::GRAYSCALE_8);
  ASSERT_EQ(lBuffer.SetQueueSize(256), 0u);
  ASSERT_EQ(lBuffer.SetQueueMode(true), 0u);
  TbSavingSettings lSettings;
  lSettings.mFormat = 0;
  lSettings.mCount = 1000;
  lSettings.mFolder = lDisk.Folder();
  TbSavingThread lThread(lSettings, lBuffer, nullptr, nullptr, nullptr, lFile, nullptr, 0);
  // Images go in as the thread takes them, until it stops.
  ULONG lImageID = 1;
  const bool lStopped = tbplatform::Clock::PollUntil(
      [&] {
        if (lThread.GetFailure() != 0) return true;
        while (lImageID <= 1000 && lBuffer.GetQueueItemCount() < 200) {
          UCHAR* lData = nullptr;
          ULONG lSize = 0;
          if (lBuffer.LockForWrite(&lData, &lSize) != 0) return false;
          TbImageBuffer::ImageInfo lInfo;
          lInfo.mImageID = lImageID++;
          lInfo.mSize = lSize;
          lBuffer.SignalWriteEnd(lData, lInfo);
        }
        return false;
      },
      120 * tbplatform::kSecond);
  ASSERT_TRUE(lStopped) << "the save went on past the full disk: " << lThread.GetSavedCount() << " counted";
  lThread.Join();
  std::fclose(lFile);

  EXPECT_EQ(lThread.GetFailure(), TB_RESULT_FILE_ERROR);
  EXPECT_EQ(lThread.GetFailedFile(), "ids.txt");
  EXPECT_EQ(lThread.GetFailureCause(), "No space left on device");
  const std::string lIds = ReadFile(lPath);
  EXPECT_EQ(lIds.size(), 4096u) << "the disk is full";
  EXPECT_EQ(lThread.GetSavedCount(), 455u) << "the whole lines on the disk";
  EXPECT_EQ(lIds.substr(454 * 9, 9), "00000455\n");
}

}  // namespace
