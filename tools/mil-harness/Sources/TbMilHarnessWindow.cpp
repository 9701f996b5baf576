/*
 * Puts a play's record into a window and checks the result by grabbing it back. ShowRecord lays
 * the last grey buffer out above a text line for each recorded box, shows the frame and compares
 * its picture with the buffer. The first check guards the rest, since the layout and the pixel
 * reads rely on the buffer having exactly width times height bytes. The Qt backend is made before
 * the windows and outlives them.
 */
#include "TbMilHarnessWindow.h"

#include <QImage>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <set>

#include "Mfc.h"
#include "MfcWindowState.h"
#include "TbQtBackend.h"

namespace tbmilharness {

namespace {

constexpr int kMargin = 8;
constexpr int kLineHeight = 18;
constexpr int kListWidth = 640;

// The grey buffer as a custom window's picture: blue, green, red, unused.
std::shared_ptr<const TbWindowImage> PictureOf(const PlayRecord& aRecord) {
  auto lPicture = std::make_shared<TbWindowImage>();
  lPicture->mWidth = aRecord.mWidth;
  lPicture->mHeight = aRecord.mHeight;
  lPicture->mPixels.resize(aRecord.mLastBuffer.size() * 4);
  for (std::size_t lAt = 0; lAt < aRecord.mLastBuffer.size(); ++lAt) {
    // A grey of 100 becomes 100, 100, 100, 0: resize has zeroed the fourth byte and it is left
    // alone.
    std::fill_n(lPicture->mPixels.begin() + static_cast<std::ptrdiff_t>(4 * lAt), 3, aRecord.mLastBuffer[lAt]);
  }
  return lPicture;
}

// A box as a line of the list; the statistics box ends with a line break that shows nothing.
std::string BoxLine(const ShownBox& aBox) {
  std::string lLine = "\"" + aBox.mCaption + "\": " + aBox.mText;
  while (!lLine.empty() && lLine.back() == '\n') lLine.pop_back();
  return lLine;
}

// Text with one line break counts as two lines, which take 36 pixels with kLineHeight.
int LinesOf(const std::string& aText) { return 1 + static_cast<int>(std::count(aText.begin(), aText.end(), '\n')); }

int gFailures = 0;

void Check(bool aHeld, const std::string& aWhat) {
  std::printf("%s %s\n", aHeld ? "  ok  " : "  FAIL", aWhat.c_str());
  if (!aHeld) ++gFailures;
}

// Whether the window shows the buffer pixel for pixel.
bool ShowsBuffer(const QImage& aShown, const PlayRecord& aRecord) {
  // Comes first, because the loops use the record's size to read pixels from the shown image.
  if (aShown.width() != aRecord.mWidth || aShown.height() != aRecord.mHeight) return false;
  const QImage lShown = aShown.convertToFormat(QImage::Format_RGB32);
  for (int lY = 0; lY < aRecord.mHeight; ++lY) {
    for (int lX = 0; lX < aRecord.mWidth; ++lX) {
      const int lGrey = aRecord.mLastBuffer[static_cast<std::size_t>(lY) * aRecord.mWidth + lX];
      const QRgb lPixel = lShown.pixel(lX, lY);
      if (qRed(lPixel) != lGrey || qGreen(lPixel) != lGrey || qBlue(lPixel) != lGrey) return false;
    }
  }
  return true;
}

// Whether a line of text was drawn: more than the background's colour.
bool ShowsText(const QImage& aShown) {
  std::set<QRgb> lColours;
  // Stops after the row in which a second colour turns up; an empty or one-coloured image gives
  // false.
  for (int lY = 0; lY < aShown.height() && lColours.size() < 2; ++lY) {
    for (int lX = 0; lX < aShown.width(); ++lX) lColours.insert(aShown.pixel(lX, lY));
  }
  return lColours.size() >= 2;
}

}  // namespace

int ShowRecord(const PlayRecord& aRecord, const WindowOptions& aOptions) {
  gFailures = 0;
  std::printf("window\n");
  const bool lHasBuffer = aRecord.mWidth > 0 && aRecord.mHeight > 0 &&
                          aRecord.mLastBuffer.size() == static_cast<std::size_t>(aRecord.mWidth) * aRecord.mHeight;
  Check(lHasBuffer, "a buffer to show");
  if (!lHasBuffer) return gFailures;

  TbQtBackend lBackend;
  {
    // Heights come from the same BoxLine and LinesOf as the lines below. For 640 x 480 and three
    // one-line boxes the frame is 656 wide and 480 + 54 + 24 = 558 high; the lines run from 496 to
    // 550, which leaves one margin under them.
    int lListHeight = 0;
    for (const ShownBox& lBox : aRecord.mBoxes) lListHeight += LinesOf(BoxLine(lBox)) * kLineHeight;
    const int lWidth = std::max(aRecord.mWidth, kListWidth) + 2 * kMargin;
    const int lHeight = aRecord.mHeight + lListHeight + 3 * kMargin;
    CWnd lFrame;
    lFrame.CreateEx(0, "TbMilHarness", "mil-harness", WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU,
                    CRect(40, 40, 40 + lWidth, 40 + lHeight), nullptr, 0);
    // The buffer in a custom window of its size, drawn as it is.
    CWnd lBuffer;
    lBuffer.Create("TbMilBuffer", "", WS_CHILD | WS_VISIBLE,
                   CRect(kMargin, kMargin, kMargin + aRecord.mWidth, kMargin + aRecord.mHeight), &lFrame, 1000);
    // m_hWnd is there only once Create has run; Invalidate then asks for a repaint with the
    // picture.
    lBuffer.m_hWnd->mImage = PictureOf(aRecord);
    lBuffer.Invalidate();
    // Held by pointer, so the CStatic objects stay where they are when the vector grows.
    std::vector<std::unique_ptr<CStatic>> lLines;
    int lTop = aRecord.mHeight + 2 * kMargin;
    for (const ShownBox& lBox : aRecord.mBoxes) {
      const std::string lText = BoxLine(lBox);
      const int lLineHeight = LinesOf(lText) * kLineHeight;
      lLines.push_back(std::make_unique<CStatic>());
      lLines.back()->Create(lText.c_str(), WS_CHILD | WS_VISIBLE,
                            CRect(kMargin, lTop, lWidth - kMargin, lTop + lLineHeight), &lFrame,
                            1001 + static_cast<UINT>(lLines.size()));
      lTop += lLineHeight;
    }
    lFrame.ShowWindow(SW_SHOW);

    const QImage lWindow = lBackend.Grab(lFrame.m_hWnd);
    Check(!lWindow.isNull(), "the window is shown");
    if (aOptions.mCheck) {
      // Where the buffer's window lies in the frame's picture, as the frame shows it.
      const QImage lShown = lWindow.copy(kMargin, kMargin, aRecord.mWidth, aRecord.mHeight);
      Check(ShowsBuffer(lShown, aRecord), "the window shows the last buffer pixel for pixel");
      // Starts false without lines, so a record with no boxes fails this check.
      bool lAllShown = !lLines.empty();
      for (const auto& lLine : lLines) lAllShown = lAllShown && ShowsText(lBackend.Grab(lLine->m_hWnd));
      Check(lAllShown, "the window lists the " + std::to_string(lLines.size()) + " box(es)");
    }
    if (!aOptions.mFolder.empty()) {
      const std::string lPath = aOptions.mFolder + "/mil-harness.png";
      std::error_code lError;
      // With an error code this does not throw; a folder that cannot be made shows as a failed
      // save.
      std::filesystem::create_directories(aOptions.mFolder, lError);
      const bool lSaved = lWindow.save(QString::fromStdString(lPath), "PNG");
      Check(lSaved, "screenshot " + lPath);
    }
    // The children go before their parent, and the closing brace then destroys the objects while
    // lBackend still exists.
    for (const auto& lLine : lLines) lLine->DestroyWindow();
    lBuffer.DestroyWindow();
    lFrame.DestroyWindow();
  }
  TbUi::Reset();
  return gFailures;
}

}  // namespace tbmilharness
