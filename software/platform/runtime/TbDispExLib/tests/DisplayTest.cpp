/*
 * Checks the display window from outside: images are queued in a TbImageBuffer, shown through
 * TbDisplayEx, and the resulting pixels, window rectangles, counters and return codes are compared
 * with known values. Two helpers fill a buffer with a frame whose pixels can be worked out by
 * hand, and a third reads pixels back from the picture of a sub-display's window. Some tests read
 * that picture from the window model without a backend, others create a TbQtBackend and grab what
 * Qt draws. The fixture closes the display and then resets the interface state after each test, so
 * no window carries over to the next.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QKeyEvent>
#include <QWidget>
#include <cstdlib>
#include <thread>

#include "Mfc.h"
#include "TbDisplayEx.h"
#include "TbImageBuffer.h"
#include "TbPerfMonitor.h"
#include "TbPixelTypeID.h"
#include "TbQtBackend.h"
#include "TbQtTestSupport.h"
#include "TbRGBFilter.h"
#include "Win32Clock.h"

namespace {

// Queues one image: RGB 24 (bytes blue, green, red) of 4 x 2 pixels, left half red, right half
// blue, bottom-right pixel green.
void QueueColourFrame(TbImageBuffer& aBuffer, ULONG aImageID, ULONG aTimestamp) {
  // A failed ASSERT in this helper ends only the helper, not the test that called it, so the test
  // then goes on without a queued image.
  UCHAR* lData = nullptr;
  ULONG lSize = 0;
  ASSERT_EQ(aBuffer.LockForWrite(&lData, &lSize), 0u);
  ASSERT_EQ(lSize, 4u * 2 * 3);
  // Pixels are numbered row by row, four to a row, so lPixel % 4 is the column: pixel 5 is column
  // 1 of row 1 and becomes red.
  for (int lPixel = 0; lPixel < 8; ++lPixel) {
    bool lLeft = lPixel % 4 < 2;
    UCHAR* lAt = lData + lPixel * 3;
    lAt[0] = lLeft ? 0 : 255;  // blue
    lAt[1] = 0;
    lAt[2] = lLeft ? 255 : 0;  // red
  }
  // Pixel 7 is column 3 of row 1. The loop made it blue, so its blue byte is cleared before green
  // is set; its red byte is already 0.
  lData[7 * 3 + 0] = 0;
  lData[7 * 3 + 1] = 255;
  TbImageBuffer::ImageInfo lInfo;
  lInfo.mImageID = aImageID;
  lInfo.mTimestamp = aTimestamp;
  lInfo.mSize = lSize;
  // Hands the locked memory back as a filled image; until then Display has nothing to take.
  ASSERT_EQ(aBuffer.SignalWriteEnd(lData, lInfo), 0u);
}

// Blue, green, red of pixel aX, aY of a sub-display's picture.
std::array<int, 3> Pixel(const TbWindowImage& aImage, int aX, int aY) {
  // Rows follow each other without padding at four bytes a pixel. In a picture 4 wide, pixel (3,
  // 1) starts at byte (1 * 4 + 3) * 4 = 28. Coordinates are not checked, so the caller must stay
  // inside the picture.
  const BYTE* lAt = &aImage.mPixels[static_cast<size_t>((aY * aImage.mWidth + aX) * 4)];
  return {lAt[0], lAt[1], lAt[2]};
}

// Queues a 400 x 300 grey image (8 bits) black but for a line one pixel thin on every eighth
// row.
void QueueLinesFrame(TbImageBuffer& aBuffer, ULONG aImageID) {
  UCHAR* lData = nullptr;
  ULONG lSize = 0;
  ASSERT_EQ(aBuffer.LockForWrite(&lData, &lSize), 0u);
  ASSERT_EQ(lSize, 400u * 300);
  // With one byte a pixel, lAt / 400 is the row. Rows 0, 8, 16 up to 296 are lit, 38 in all.
  for (ULONG lAt = 0; lAt < lSize; ++lAt) lData[lAt] = (lAt / 400) % 8 == 0 ? 255 : 0;
  TbImageBuffer::ImageInfo lInfo;
  lInfo.mImageID = aImageID;
  lInfo.mSize = lSize;
  ASSERT_EQ(aBuffer.SignalWriteEnd(lData, lInfo), 0u);
}

class DisplayTest : public ::testing::Test {
 protected:
  // Runs after a failed ASSERT too. Closing comes first because it stops the sub-displays while
  // the interface state they draw through still exists.
  void TearDown() override {
    mDisplay.Close();
    TbUi::Reset();
  }
  // Declared before mDisplay and so destroyed after it: the display never outlives the buffer it
  // takes images from. The size has to match the 24 bytes that QueueColourFrame expects.
  TbImageBuffer mBuffer{4, 2, TbPixelTypeID::RGB_24};
  TbDisplayEx mDisplay;
};

TEST_F(DisplayTest, GridOfSubDisplaysAndSystemDisplay) {
  struct Case {
    ULONG mCount, mColumns, mRows;
  };
  // Columns are the square root rounded up, and rows are as many as the count then needs: 5 images
  // give 3 columns and 2 rows, 10 give 4 and 3. A count of 0 still gives one cell.
  for (Case lCase : {Case{0, 1, 1}, Case{1, 1, 1}, Case{2, 2, 1}, Case{3, 2, 2}, Case{4, 2, 2}, Case{5, 3, 2}, Case{9, 3, 3},
                     Case{10, 4, 3}}) {
    EXPECT_EQ(TbDisplayEx::GetColumnCount(lCase.mCount), lCase.mColumns) << lCase.mCount;
    EXPECT_EQ(TbDisplayEx::GetRowCount(lCase.mCount), lCase.mRows) << lCase.mCount;
  }
  EXPECT_EQ(TbDisplayEx::GetSystemDisplayCount(), 1u);
  EXPECT_EQ(TbDisplayEx::SetCurrentSystemDisplay(1), 18u);
  EXPECT_EQ(TbDisplayEx::GetCurrentDisplayWidth(), 1920u);

  EXPECT_FALSE(mDisplay.IsOpened());
  EXPECT_EQ(mDisplay.Display(mBuffer, 0, 0), 28u);
  ASSERT_EQ(mDisplay.Open(GetDesktopWindow(), TbDisplayEx::DEFAULT_POSITION, TbDisplayEx::DEFAULT_POSITION,
                          TbDisplayEx::DEFAULT_SIZE, TbDisplayEx::DEFAULT_SIZE, 2, 2, false),
            0u);
  EXPECT_EQ(mDisplay.GetSubDisplayCount(), 4u);
  CRect lWindow;
  GetWindowRect(mDisplay.GetWindow(), &lWindow);
  // On a display 1920 wide, a 640 wide window starts at (1920 - 640) / 2 = 640.
  EXPECT_EQ(lWindow, CRect(640, 300, 1280, 780)) << "default size, centred";
  CRect lCell;
  GetWindowRect(mDisplay.GetSubDisplayWindow(3), &lCell);
  // Index 3 is the second column of the second row, half the window further on each way: 640 + 320
  // = 960 and 300 + 240 = 540.
  EXPECT_EQ(lCell, CRect(960, 540, 1280, 780));
  EXPECT_EQ(mDisplay.FocusOnSubDisplay(3, true), 0u);
  EXPECT_TRUE(mDisplay.IsFocusedOnSubDisplay());
  EXPECT_EQ(mDisplay.GetFocusedSubDisplay(), 3u);
  GetWindowRect(mDisplay.GetSubDisplayWindow(3), &lCell);
  EXPECT_EQ(lCell, lWindow);
  EXPECT_FALSE(IsWindowVisible(mDisplay.GetSubDisplayWindow(0)));
  EXPECT_EQ(mDisplay.FocusOnSubDisplay(3, false), 0u);
  EXPECT_TRUE(IsWindowVisible(mDisplay.GetSubDisplayWindow(0)));
  // Four sub-displays have indexes 0 to 3, so 4 is the first one refused.
  EXPECT_EQ(mDisplay.FocusOnSubDisplay(4, true), 18u);
  // The user closes the window.
  SendMessage(mDisplay.GetWindow(), WM_CLOSE, 0, 0);
  EXPECT_FALSE(mDisplay.IsOpened());
}

TEST_F(DisplayTest, DisplayShowsAKnownFrameHeadless) {
  ASSERT_EQ(mDisplay.Open(nullptr, 0, 0, 320, 240, 1, 1, false), 0u);
  // FLAG_WAIT waits for the drawing, not for an image to arrive, so an empty buffer is reported at
  // once.
  EXPECT_EQ(mDisplay.Display(mBuffer, 0, TbDisplayEx::FLAG_WAIT), 20u) << "nothing queued";
  QueueColourFrame(mBuffer, 41, 1234);
  ASSERT_EQ(mDisplay.Display(mBuffer, 0, TbDisplayEx::FLAG_WAIT), 0u);
  HWND lCell = mDisplay.GetSubDisplayWindow(0);
  ASSERT_TRUE(lCell->mImage);
  const TbWindowImage& lImage = *lCell->mImage;
  EXPECT_EQ(lImage.mWidth, 4);
  EXPECT_EQ(lImage.mHeight, 2);
  EXPECT_EQ(Pixel(lImage, 0, 0), (std::array<int, 3>{0, 0, 255}));
  EXPECT_EQ(Pixel(lImage, 3, 0), (std::array<int, 3>{255, 0, 0}));
  EXPECT_EQ(Pixel(lImage, 3, 1), (std::array<int, 3>{0, 255, 0}));
  EXPECT_EQ(mDisplay.GetLastImageID(0), 41u);
  EXPECT_EQ(mDisplay.GetLastTimestamp(0), 1234u);
  EXPECT_EQ(mDisplay.GetPerformanceMonitor(0)->GetImageCount(), 1u);
  EXPECT_EQ(mBuffer.GetLockedCount(), 0u) << "the image went back to the buffer";

  // RGB mode swaps red and blue; the RGB filter applies.
  mDisplay.SetRGBMode(1);
  EXPECT_EQ(mDisplay.GetRGBMode(), 1u);
  TbRGBFilter lFilter;
  // Only red is scaled: 255 * 0.5 = 127.5, which shows as 128. Finding it in byte 0 also proves
  // the order, since swapping first would leave 255 there, untouched by the red multiplier.
  lFilter.SetMultipliers(0.5, 1.0, 1.0, 0, 0, 0);
  mDisplay.SetRGBFilter(0, &lFilter);
  QueueColourFrame(mBuffer, 42, 0);
  // No FLAG_WAIT is needed to read the picture on the next line, because a call on the interface
  // thread draws at once.
  ASSERT_EQ(mDisplay.Display(mBuffer, 0, 0), 0u);
  std::array<int, 3> lLeft = Pixel(*lCell->mImage, 0, 0);
  EXPECT_EQ(lLeft[1], 0);
  EXPECT_EQ(lLeft[0], 128) << "red halved, then in the blue byte";
}

TEST_F(DisplayTest, DisplayingOnAThreadUntilStopped) {
  ASSERT_EQ(mDisplay.Open(nullptr, 0, 0, 320, 240, 2, 1, false), 0u);
  ASSERT_EQ(mDisplay.StartDisplaying(mBuffer, 1, 0), 0u);
  EXPECT_TRUE(mDisplay.IsDisplaying(1));
  EXPECT_FALSE(mDisplay.IsDisplaying(0));
  // Frames are queued one at a time, each only after the one before was drawn, so the drawn count
  // can be compared exactly.
  for (ULONG lFrame = 1; lFrame <= 3; ++lFrame) {
    QueueColourFrame(mBuffer, lFrame, lFrame * 10);
    // The display thread draws through the interface thread's messages.
    tbplatform::Clock::PollUntil(
        [&] {
          // This thread has to pump, or the frames handed to it by the display thread would never
          // be drawn and the count would stay put.
          TbUi::PumpMessages();
          return mDisplay.GetDrawnCount(1) >= lFrame;
        },
        120 * tbplatform::kSecond);
    // Decides the outcome if the polling ran out of time.
    ASSERT_EQ(mDisplay.GetDrawnCount(1), lFrame);
  }
  EXPECT_EQ(mDisplay.GetLastImageID(1), 3u);
  EXPECT_EQ(mDisplay.GetPerformanceMonitor(1)->GetImageCount(), 3u);
  EXPECT_EQ(mDisplay.StopDisplaying(1), 0u);
  EXPECT_FALSE(mDisplay.IsDisplaying(1));
  // Stopping must leave no image locked, or the buffer would be one short for later writers.
  EXPECT_EQ(mBuffer.GetLockedCount(), 0u);
  EXPECT_EQ(mDisplay.StopDisplaying(7), 18u);
}

TEST_F(DisplayTest, ALargerFrameIsMadeToFitWithoutLosingThinLinesInBuffersUsedAgain) {
  TbImageBuffer lBuffer(400, 300, TbPixelTypeID::GRAYSCALE_8);
  // The 202 pixels split into cells of 100 and 101 with one pixel between them.
  ASSERT_EQ(mDisplay.Open(nullptr, 0, 0, 2 * 101, 200, 2, 1, false), 0u);
  HWND lCell = mDisplay.GetSubDisplayWindow(1);
  CRect lRect;
  GetClientRect(lCell, &lRect);
  EXPECT_EQ(lRect.Width(), 101);
  GetClientRect(mDisplay.GetSubDisplayWindow(0), &lRect);
  EXPECT_EQ(lRect.Width(), 100) << "a separator between the cells";
  EXPECT_EQ(std::string(lCell->mText), "Channel 1") << "each cell names its channel";
  std::vector<const BYTE*> lBuffers;
  for (ULONG lFrame = 1; lFrame <= 3; ++lFrame) {
    QueueLinesFrame(lBuffer, lFrame);
    ASSERT_EQ(mDisplay.Display(lBuffer, 1, TbDisplayEx::FLAG_WAIT), 0u);
    ASSERT_TRUE(lCell->mImage);
    EXPECT_EQ(lCell->mImage->mWidth, 400) << "the frame itself stays whole";
    ASSERT_TRUE(lCell->mImageFitted);
    // Only the address is kept, to see which memory each frame used; it is compared and never read
    // through.
    lBuffers.push_back(lCell->mImage->mPixels.data());
  }
  // Two pictures in turn: the one shown and the one being made.
  EXPECT_EQ(lBuffers[2], lBuffers[0]);
  const TbWindowImage& lFitted = *lCell->mImageFitted;
  EXPECT_EQ(lFitted.mWidth, 101);
  // The width limits the fit: 300 * 101 / 400 = 75.75, cut to 75, well below the 200 available.
  EXPECT_EQ(lFitted.mHeight, 75) << "aspect ratio kept";
  int lLit = 0;
  for (int lY = 0; lY < lFitted.mHeight; ++lY) lLit += Pixel(lFitted, 50, lY)[1] > 0 ? 1 : 0;
  // Each of the 75 output rows averages 4 source rows, so every second one holds a line: 0, 2, up
  // to 74, which is 38. A lit row is dimmed to about 255 / 4 = 64, hence the test for above 0
  // rather than for white.
  EXPECT_EQ(lLit, 300 / 8 + 1) << "every line shows";
}

TEST_F(DisplayTest, QtBackendKeepsTheAspectRatio) {
  TbQtBackend lBackend;
  ASSERT_EQ(mDisplay.Open(nullptr, 0, 0, 200, 200, 1, 1, false), 0u);
  QueueColourFrame(mBuffer, 1, 0);
  ASSERT_EQ(mDisplay.Display(mBuffer, 0, TbDisplayEx::FLAG_WAIT), 0u);
  QImage lImage = lBackend.Grab(mDisplay.GetSubDisplayWindow(0));
  ASSERT_EQ(lImage.size(), QSize(200, 200));
  // The 4 x 2 frame: 200 x 100 in the middle, black above and below.
  EXPECT_EQ(QColor(lImage.pixel(100, 25)), QColor(0, 0, 0));
  // The frame is scaled by 50 and starts 50 rows down, so (25, 75) falls in frame pixel (0, 0) and
  // (175, 125) in the green pixel (3, 1).
  EXPECT_EQ(QColor(lImage.pixel(25, 75)), QColor(255, 0, 0));
  EXPECT_EQ(QColor(lImage.pixel(175, 125)), QColor(0, 255, 0));
  EXPECT_EQ(QColor(lImage.pixel(100, 175)), QColor(0, 0, 0));
  // Closed here because lBackend is destroyed at the end of the test body, before TearDown would
  // close the window.
  mDisplay.Close();
}

TEST_F(DisplayTest, QtBackendDrawsTheFrameIntoTheWindow) {
  TbQtBackend lBackend;
  ASSERT_EQ(mDisplay.Open(nullptr, 0, 0, 200, 100, 1, 1, false), 0u);
  mDisplay.SetWindowTitle("Channel 0");
  QueueColourFrame(mBuffer, 1, 0);
  ASSERT_EQ(mDisplay.Display(mBuffer, 0, TbDisplayEx::FLAG_WAIT), 0u);
  // Grabs the top-level window, so the sub-display's child window has to appear inside it.
  QImage lImage = lBackend.Grab(mDisplay.GetWindow());
  ASSERT_EQ(lImage.width(), 200);
  ASSERT_EQ(lImage.height(), 100);
  // The 4 x 2 frame fills the window: 50 x 50 pixels each.
  EXPECT_EQ(QColor(lImage.pixel(25, 25)), QColor(255, 0, 0));
  EXPECT_EQ(QColor(lImage.pixel(175, 25)), QColor(0, 0, 255));
  EXPECT_EQ(QColor(lImage.pixel(175, 75)), QColor(0, 255, 0));
  EXPECT_EQ(QColor(lImage.pixel(25, 75)), QColor(255, 0, 0));
  mDisplay.Close();
}

TEST_F(DisplayTest, EscapeClosesTheFullScreenWindowButNotAWindowWithACaption) {
  TbQtBackend lBackend;
  // The user was last in another window, which keeps the model's focus.
  CWnd lOther;
  ASSERT_TRUE(lOther.CreateEx(0, "STATIC", "Trabon", WS_POPUP | WS_VISIBLE | WS_CAPTION, CRect(0, 0, 200, 100), nullptr, 0));
  CWnd lField;
  ASSERT_TRUE(lField.Create("EDIT", "", WS_CHILD | WS_VISIBLE | WS_TABSTOP, CRect(0, 0, 100, 20), &lOther, 1001));
  lField.SetFocus();
  auto lPressEscape = [&] {
    // Looked up on each press, since the display is closed and opened again between the two.
    QWidget* lWindow = lBackend.WidgetOf(mDisplay.GetWindow());
    ASSERT_NE(lWindow, nullptr);
    QKeyEvent lPress(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    // sendEvent delivers the key before it returns, so the window's state can be checked straight
    // after.
    QApplication::sendEvent(lWindow, &lPress);
  };
  ASSERT_EQ(mDisplay.Open(nullptr, 0, 0, 200, 100, 1, 1, false), 0u);
  lPressEscape();
  EXPECT_TRUE(mDisplay.IsOpened()) << "a window with a caption closes with its close box";
  mDisplay.Close();
  // The last argument asks for full screen, the one difference that lets Escape close the window
  // this time.
  ASSERT_EQ(mDisplay.Open(nullptr, TbDisplayEx::DEFAULT_POSITION, TbDisplayEx::DEFAULT_POSITION, TbDisplayEx::DEFAULT_SIZE,
                          TbDisplayEx::DEFAULT_SIZE, 1, 1, true),
            0u);
  lPressEscape();
  EXPECT_FALSE(mDisplay.IsOpened());
  EXPECT_TRUE(IsWindow(lOther.m_hWnd)) << "the other window stays";
  lOther.DestroyWindow();
}

}  // namespace
