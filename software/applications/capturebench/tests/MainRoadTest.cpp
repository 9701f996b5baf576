// The road a user takes through Capture Bench against the device stand-in with the CV-A33CL
// camera model on its serial port: Detect, the camera filled in, Apply, grabbing single images
// and streams into the display, recording and playback, saving in every format, a device that
// goes away while streaming, and a configuration file dropped on the Device page.
#include <cstdio>
#include <filesystem>
#include <thread>

#include "MfcUserAction.h"
#include "SmallDisk.h"
#include "TbAcquisitionPage.h"
#include "TbDeviceDlg.h"
#include "TbCameraInterface.h"
#include "TbCameraRegistry.h"
#include "TbChannel.h"
#include "TbDeviceChooser.h"
#include "TbEngineGrabber.h"
#include "TbImageBuffer.h"
#include "TbPerfMonitor.h"
#include "TbPixelType.h"
#include "TbVideoCompressor.h"
#include "TrabonResources.h"
#include "TrabonRoadSupport.h"
#include "TrabonTestSupport.h"
#include "VidletJAICVA33CLModel.h"
#include "VidletJAICVM7CLModel.h"
#include "VidletUnit.h"

namespace {

using tbroad::RunTool;
using tbroad::FilesIn;

// The base supplies the simulated unit (mUnit), its camera (mCamera), the address and Connect(),
// which takes the sheet through the Device page and leaves that page active. Tests that need
// another page select it themselves.
class MainRoadTest : public tbroad::TrabonRoadTest {};

// One session goes through the acquisition modes in turn, and later steps lean on earlier ones:
// the frame count of 5 typed for single grabs is still there for playback, and the display opened
// by the first Start is the one playback draws into.
TEST_F(MainRoadTest, DetectConnectGrabStreamRecordAndPlayBack) {
  TbTestApp lApp(mFolder);
  // This only queues the script. The body runs inside InitInstance() below, once the sheet is up,
  // so lApp and the locals captured by reference must outlive that call. A failed ASSERT in here
  // leaves the lambda, not the test function.
  TbUi::Script().OnDialog([&](TbDialogDriver& aSheet) {
    Connect(aSheet);
    ASSERT_TRUE(lApp.HasCamera());
    TbString lStored;
    lApp.GetConfig().GetParameter(TbConfig::ID_ADDRESS, lStored);
    EXPECT_EQ(std::string(lStored.c_str_ascii()), mAddress);
    lApp.GetConfig().GetParameter(TbConfig::ID_DEVICE_TYPE, lStored);
    EXPECT_EQ(std::string(lStored.c_str_ascii()), "Jai CV A33CL");
    EXPECT_FALSE(mCamera.GetCommands().empty()) << "the camera got its settings through the serial port";

    ASSERT_TRUE(aSheet.SelectPage(1));
    TbDialogDriver lPage = aSheet.Page();
    EXPECT_EQ(lPage.Items(IDC_ACQ_CHANNEL), (std::vector<std::string>{"Channel 0", "Channel 1"}));
    EXPECT_EQ(lPage.SelectedText(IDC_ACQ_MODE), "Grab - Continuous");
    // Away from the Device page neither New nor Open works.
    EXPECT_TRUE(aSheet.MenuCommand(ID_FILE_NEW));
    EXPECT_TRUE(aSheet.MenuCommand(ID_FILE_OPEN));
    // MessageBoxTexts() hands over the texts gathered since it was last called, so the order of
    // the two refusals is checked here and the next call starts empty.
    EXPECT_EQ(MessageBoxTexts(), (std::vector<std::string>{"Application must be on device tab to initialize!",
                                                           "Application must be on device tab to open a new file!"}));

    // Five single images, each shown.
    ASSERT_TRUE(lPage.Select(IDC_ACQ_MODE, "Grab - Single"));
    ASSERT_TRUE(lPage.Type(IDC_ACQ_FRAME_COUNT, "5"));
    // In single mode the click returns when the five images are done, which is why the counts
    // below are exact and Start is enabled again without any waiting.
    ASSERT_TRUE(lPage.Click(IDC_ACQ_START));
    TbDisplayEx& lDisplay = lApp.GetDisplay();
    ASSERT_TRUE(lDisplay.IsOpened());
    EXPECT_EQ(lDisplay.GetDrawnCount(0), 5u);
    EXPECT_EQ(lApp.GetGrabber()->GetPerformanceMonitor(TbChannel(0)).GetImageCount(), 5u);
    EXPECT_TRUE(lPage.IsEnabled(IDC_ACQ_START));
    EXPECT_FALSE(lPage.IsEnabled(IDC_ACQ_STOP));
    // The cell's window is inspected directly because a drawn count alone would not show that
    // pixels reached it.
    const HWND lCell = lDisplay.GetSubDisplayWindow(0);
    ASSERT_NE(lCell, nullptr);
    ASSERT_NE(lCell->mImage, nullptr);
    EXPECT_FALSE(lCell->mImage->mPixels.empty()) << "the frame became the sub-display's picture";

    // A stream: the status lines show it moving.
    ASSERT_TRUE(lPage.Select(IDC_ACQ_MODE, "Grab - Continuous"));
    ASSERT_TRUE(lPage.Click(IDC_ACQ_START));
    EXPECT_FALSE(lPage.IsEnabled(IDC_ACQ_START));
    EXPECT_FALSE(lPage.IsEnabled(IDC_ACQ_MODE));
    EXPECT_TRUE(lDisplay.IsDisplaying(0));
    // The click on Start returns while the stream goes on, so the test waits for 30 images.
    // Without that the rates could still read 0.00 when the status lines are refreshed.
    WaitForImages(lApp, 30);
    // The timer is fired by hand, so the status lines are refreshed at a known moment and the test
    // need not wait for the timer's period.
    TbUi::FireTimer(lPage.Window(), TbAcquisitionPage::TIMER_STATUS);
    EXPECT_NE(lPage.Text(IDC_ACQ_GRABBING_RATE), "0.00 fps, average 0.00 fps");
    // rfind(text, 0) == 0 is a test for a prefix. The image number has ten digits and eight zeros
    // are compared, so image 30 shows as 0000000030 and passes, as does any number up to 99.
    EXPECT_EQ(lPage.Text(IDC_ACQ_STATUS).rfind("Image: 00000000", 0), 0u) << lPage.Text(IDC_ACQ_STATUS);
    EXPECT_EQ(lPage.Text(IDC_ACQ_LAST_ERROR).rfind("No errors.  Host PC Interrupt: Count = 0", 0), 0u);
    ASSERT_TRUE(lPage.Click(IDC_ACQ_STOP));
    EXPECT_FALSE(lApp.GetGrabber()->IsGrabbing(TbChannel(0)));
    EXPECT_FALSE(lDisplay.IsDisplaying(0));
    // The display watchdog must end with the stream, or it would go on firing for a display that
    // no longer shows anything.
    EXPECT_FALSE(TbUi::HasTimer(lPage.Window(), TbAcquisitionPage::TIMER_DISPLAY));
    EXPECT_TRUE(lPage.IsEnabled(IDC_ACQ_START));

    // The device records until Stop; what it recorded plays back into the display.
    ASSERT_TRUE(lPage.Select(IDC_ACQ_MODE, "Recording"));
    ASSERT_TRUE(lPage.Click(IDC_ACQ_START));
    EXPECT_TRUE(lPage.IsEnabled(IDC_ACQ_STOP));
    EXPECT_TRUE(lApp.GetGrabber()->IsRecording(TbChannel(0)));
    // Recording happens on the device and draws nothing to count here, so progress is read from
    // the unit's own register. Five images are enough for the frame count of 5 that playback uses.
    ASSERT_TRUE(Eventually(
        [&] {
          ULONG lRecorded = 0;
          mUnit->ReadRegister(TB_REGISTER_RECORDED, &lRecorded);
          return lRecorded >= 5;
        },
        "five images recorded on the device"));
    ASSERT_TRUE(lPage.Click(IDC_ACQ_STOP));
    EXPECT_FALSE(lApp.GetGrabber()->IsRecording(TbChannel(0)));
    ASSERT_TRUE(lPage.Select(IDC_ACQ_MODE, "Playback - Single"));
    // Messages still waiting are worked off before the drawn count is taken, so that a late one
    // cannot add to the five draws expected of playback.
    lPage.Pump();
    const ULONG lDrawn = lDisplay.GetDrawnCount(0);
    ASSERT_TRUE(lPage.Click(IDC_ACQ_START));
    // The count is compared with lDrawn because the display has kept counting since the single
    // grabs. More than five images may have been recorded, but the frame count limits playback to
    // five.
    EXPECT_EQ(lDisplay.GetDrawnCount(0), lDrawn + 5);
    EXPECT_EQ(lPage.FocusId(), IDC_ACQ_START) << "the window was open already";
    EXPECT_TRUE(lPage.IsEnabled(IDC_ACQ_START));

    // The user closes the display window while streaming: the watchdog stops the stream.
    ASSERT_TRUE(lPage.Select(IDC_ACQ_MODE, "Grab - Continuous"));
    ASSERT_TRUE(lPage.Click(IDC_ACQ_START));
    ASSERT_TRUE(tbuser::Close(lDisplay.GetWindow()));
    // The watchdog is the page's display timer. Firing it by hand makes the page notice the closed
    // window now, so the checks below need no waiting.
    TbUi::FireTimer(lPage.Window(), TbAcquisitionPage::TIMER_DISPLAY);
    EXPECT_FALSE(lApp.GetGrabber()->IsGrabbing(TbChannel(0)));
    EXPECT_TRUE(lPage.IsEnabled(IDC_ACQ_START));
    aSheet.MenuCommand(ID_APP_EXIT);
  });
  lApp.InitInstance();
  // If the sheet had never opened, none of the checks in the script would have run and the test
  // would pass empty. A used-up script rules that out.
  EXPECT_TRUE(TbUi::Script().IsUsedUp());
}

// The four formats are saved one after the other from a single running stream into the same
// folder, and the files are told apart by name or extension. The frame count on the page stays
// until it is typed anew, so the raw save writes four files like the ID list before it.
TEST_F(MainRoadTest, SavesIdListsRawFilesBitmapsAndMovies) {
  const std::string lImages = mFolder + "images";
  std::filesystem::create_directories(lImages);
  TbTestApp lApp(mFolder);
  TbUi::Script().OnDialog([&](TbDialogDriver& aSheet) {
    Connect(aSheet);
    ASSERT_TRUE(aSheet.SelectPage(1));
    TbDialogDriver lPage = aSheet.Page();
    // The page object is used beside its dialog driver for state the window does not show, such as
    // the save folder and whether a save is running.
    TbAcquisitionPage& lAcquisition = AcquisitionPage(lApp);
    TbImageBuffer& lBuffer = lApp.GetImageBuffer(TbChannel(0));
    // The size is known only after Connect has set up the buffer. It must not be zero, or empty
    // raw files would pass the size check further down.
    const ULONG lImageSize = lBuffer.GetBufferSize();
    ASSERT_GT(lImageSize, 0u);

    // The answer is queued first because the click opens the folder picker and returns after it
    // has been answered.
    TbUi::Script().AnswerFolder(lImages);
    ASSERT_TRUE(lPage.Click(IDC_ACQ_SAVE_TO));
    EXPECT_EQ(lAcquisition.mSaveFolder, lImages);
    ASSERT_TRUE(lPage.Click(IDC_ACQ_START));  // the stream that feeds the saves

    ASSERT_TRUE(lPage.Type(IDC_ACQ_FRAMES_TO_SAVE, "4"));
    ASSERT_TRUE(lPage.Click(IDC_ACQ_FORMAT_IDS));
    ASSERT_TRUE(lPage.Click(IDC_ACQ_SAVE));
    // A save runs on its own thread and the click returns at once. Files, progress and buttons may
    // be checked only after this wait.
    WaitForSave(lPage, lAcquisition);
    EXPECT_TRUE(lApp.GetDisplay().IsDisplaying(0)) << "the display comes back";
    EXPECT_EQ(lBuffer.GetQueueSize(), 1u) << "and so does the queue size";
    EXPECT_TRUE(lPage.IsEnabled(IDC_ACQ_SAVE));
    EXPECT_FALSE(lPage.IsVisible(IDC_ACQ_PROGRESS));
    EXPECT_EQ(lPage.Position(IDC_ACQ_PROGRESS), 4);
    const std::string lIds = ReadFile(lImages + "/ids.txt");
    // One entry is eight digits and a newline, nine bytes, so four images give 36 bytes. Entry i
    // starts at i * 9 and its newline is at i * 9 + 8: for the last entry those are 27 and 35.
    ASSERT_EQ(lIds.size(), 4u * 9u) << lIds;
    for (size_t i = 0; i < 4; ++i) {
      EXPECT_EQ(lIds[i * 9 + 8], '\n');
      EXPECT_EQ(lIds.substr(i * 9, 8).find_first_not_of("0123456789"), std::string::npos) << lIds;
    }

    ASSERT_TRUE(lPage.Click(IDC_ACQ_FORMAT_RAW));
    ASSERT_TRUE(lPage.Click(IDC_ACQ_SAVE));
    WaitForSave(lPage, lAcquisition);
    const std::vector<std::string> lRaw = FilesIn(lImages, ".raw");
    ASSERT_EQ(lRaw.size(), 4u);
    for (const std::string& lFile : lRaw) {
      // A raw file is the image buffer's bytes with no header, so its size equals the buffer's
      // exactly.
      EXPECT_EQ(std::filesystem::file_size(lFile), lImageSize);
      EXPECT_EQ(std::filesystem::path(lFile).filename().string().size(), 12u) << "eight digits and .raw";
    }

    ASSERT_TRUE(lPage.Type(IDC_ACQ_FRAMES_TO_SAVE, "2"));
    ASSERT_TRUE(lPage.Click(IDC_ACQ_FORMAT_BITMAP));
    ASSERT_TRUE(lPage.Click(IDC_ACQ_SAVE));
    WaitForSave(lPage, lAcquisition);
    const std::vector<std::string> lBitmaps = FilesIn(lImages, ".bmp");
    ASSERT_EQ(lBitmaps.size(), 2u);
    const std::string lSize = std::to_string(lBuffer.GetSizeX()) + "x" + std::to_string(lBuffer.GetSizeY());
    for (const std::string& lFile : lBitmaps) {
      // An outside tool reads the bitmap, so a mistake shared by the app's writer and reader could
      // not hide. With 2>&1 the tool's own error text lands in the failed comparison.
      EXPECT_EQ(RunTool("identify -format '%m %wx%h' '" + lFile + "' 2>&1"), "BMP3 " + lSize) << lFile;
    }

    // The movie: file and compressor in the movie dialog, then three motion-JPEG frames.
    const std::string lMovie = mFolder + "movie.avi";
    // Scripts are used in the order the dialogs open. This one serves the movie dialog, and the
    // next one serves the compressor choice that opens from inside it, so both are queued before
    // the format is clicked.
    TbUi::Script().OnDialog([&](TbDialogDriver& aDialog) {
      EXPECT_EQ(aDialog.Caption(), "Save movie to...");
      EXPECT_FALSE(aDialog.IsEnabled(IDOK));
      EXPECT_TRUE(aDialog.Type(IDC_MOVIE_FILE, lMovie));
      EXPECT_FALSE(aDialog.IsEnabled(IDOK)) << "no compressor yet";
      EXPECT_TRUE(aDialog.Click(IDC_MOVIE_CHOOSE_CODEC));
      EXPECT_EQ(aDialog.Text(IDC_MOVIE_CODEC), "Motion JPEG");
      // OK needs both a file and a compressor. The two checks above see it disabled with neither
      // and then with the file alone.
      EXPECT_TRUE(aDialog.IsEnabled(IDOK));
      aDialog.Ok();
    });
    TbUi::Script().OnDialog([](TbDialogDriver& aChoice) {
      EXPECT_TRUE(aChoice.Select(0x7F21, "Motion JPEG"));
      aChoice.Ok();
    });
    ASSERT_TRUE(lPage.Click(IDC_ACQ_FORMAT_MOVIE));
    EXPECT_TRUE(lPage.IsChecked(IDC_ACQ_FORMAT_MOVIE));
    ASSERT_TRUE(lPage.Type(IDC_ACQ_FRAMES_TO_SAVE, "3"));
    ASSERT_TRUE(lPage.Click(IDC_ACQ_SAVE));
    WaitForSave(lPage, lAcquisition);
    EXPECT_TRUE(MessageBoxTexts().empty());
    // With -count_frames ffprobe reads the stream and counts the frames it finds, where the file's
    // header could claim frames that are not there. The csv output is one row: codec, width,
    // height, frames.
    const std::string lProbe =
        RunTool("ffprobe -v error -count_frames -select_streams v:0 -show_entries "
            "stream=codec_name,width,height,nb_read_frames -of csv=p=0 '" + lMovie + "' 2>&1");
    EXPECT_EQ(lProbe, "mjpeg," + std::to_string(lBuffer.GetSizeX()) + "," + std::to_string(lBuffer.GetSizeY()) +
                          ",3\n");
    ASSERT_TRUE(lPage.Click(IDC_ACQ_STOP));
    aSheet.MenuCommand(ID_APP_EXIT);
  });
  lApp.InitInstance();
  EXPECT_TRUE(TbUi::Script().IsUsedUp());
}

// Start is never clicked here, so no image arrives. The refusals come first and must leave no save
// running. The endless saves then stay in their waiting state until they are cancelled, which
// makes the checks on a running save independent of timing.
TEST_F(MainRoadTest, SaveRefusesWhatItCannotWriteAndCancelEndsAnInfiniteSave) {
  TbTestApp lApp(mFolder);
  TbUi::Script().OnDialog([&](TbDialogDriver& aSheet) {
    Connect(aSheet);
    ASSERT_TRUE(aSheet.SelectPage(1));
    TbDialogDriver lPage = aSheet.Page();
    TbAcquisitionPage& lAcquisition = AcquisitionPage(lApp);
    // The texts left from connecting are taken and dropped, so the checks below see the save's own
    // messages.
    MessageBoxTexts();
    // Raw files without a folder, and into a folder that cannot be written.
    ASSERT_TRUE(lPage.Click(IDC_ACQ_FORMAT_RAW));
    ASSERT_TRUE(lPage.Click(IDC_ACQ_SAVE));
    EXPECT_EQ(MessageBoxTexts(), std::vector<std::string>{"You must select a valid location for the sequence!"});
    // The folder is set on the page object because the picker is not part of this check. It is
    // never created, so the save must find out by itself that it cannot write there.
    lAcquisition.mSaveFolder = mFolder + "missing";
    ASSERT_TRUE(lPage.Click(IDC_ACQ_SAVE));
    EXPECT_EQ(MessageBoxTexts(),
              std::vector<std::string>{"Cannot write into the folder " + mFolder + "missing!"});
    EXPECT_FALSE(lAcquisition.IsSaving());
    // A movie without file.
    lAcquisition.mSaveFormat = TbAcquisitionPage::FORMAT_MOVIE;
    TbUi::Script().OnDialog([](TbDialogDriver& aDialog) { aDialog.Cancel(); });
    ASSERT_TRUE(lPage.Click(IDC_ACQ_FORMAT_MOVIE));
    // Cancelling the dialog leaves no movie writer, and a checked radio would promise a format
    // that cannot be saved. In the test above, where the dialog ended with OK, it stays checked.
    EXPECT_FALSE(lPage.IsChecked(IDC_ACQ_FORMAT_MOVIE)) << "no movie writer: the radio is cleared";

    // "Infinite" with nothing arriving: the thread waits for images, Cancel ends it.
    lAcquisition.mSaveFolder = mFolder;
    ASSERT_TRUE(lPage.Click(IDC_ACQ_FORMAT_IDS));
    ASSERT_TRUE(lPage.Click(IDC_ACQ_INFINITE));
    EXPECT_FALSE(lPage.IsEnabled(IDC_ACQ_FRAMES_TO_SAVE));
    ASSERT_TRUE(lPage.Click(IDC_ACQ_SAVE));
    EXPECT_TRUE(lAcquisition.IsSaving());
    EXPECT_FALSE(lPage.IsVisible(IDC_ACQ_PROGRESS)) << "no end to show";
    EXPECT_FALSE(lPage.IsVisible(IDC_ACQ_FORMAT_RAW));
    EXPECT_TRUE(lPage.IsVisible(IDC_ACQ_CANCEL_SAVE));
    EXPECT_FALSE(lPage.IsEnabled(IDC_ACQ_SAVE_TO)) << "the folder stays while the thread uses it";
    EXPECT_FALSE(lPage.IsEnabled(IDC_ACQ_DISPLAY_NORMAL));
    ASSERT_TRUE(lPage.Click(IDC_ACQ_CANCEL_SAVE));
    // Cancel asks the thread to end, and the buttons come back only once it has, so they are
    // checked after the wait.
    WaitForSave(lPage, lAcquisition);
    EXPECT_TRUE(lPage.IsEnabled(IDC_ACQ_SAVE));
    EXPECT_FALSE(lPage.IsVisible(IDC_ACQ_CANCEL_SAVE));
    EXPECT_EQ(ReadFile(mFolder + "ids.txt"), "") << "nothing arrived, nothing counted";
    EXPECT_TRUE(MessageBoxTexts().empty());

    // Escape ends it too.
    ASSERT_TRUE(lPage.Click(IDC_ACQ_SAVE));
    EXPECT_TRUE(lAcquisition.IsSaving());
    // The format and the Infinite choice are still set from the first save, so the second click on
    // Save started the same endless save. The key goes to the Cancel button.
    EXPECT_TRUE(lPage.Key(IDC_ACQ_CANCEL_SAVE, VK_ESCAPE));
    WaitForSave(lPage, lAcquisition);
    EXPECT_TRUE(lPage.IsEnabled(IDC_ACQ_SAVE));
    aSheet.MenuCommand(ID_APP_EXIT);
  });
  lApp.InitInstance();
}

// A disk with no room left: the ID list and the movie say why they stopped, in the system's
// words, and count nothing, since nothing reached the disk.
TEST_F(MainRoadTest, SavesOnAFullDiskSayWhyAndCountOnlyWhatIsOnIt) {
  TbSmallDisk lDisk(mFolder + "disk", 4096);
  TB_NEED_SMALL_DISK(lDisk);
  // The disk holds 4096 bytes and all of them are taken before the app starts. A file can still be
  // created in the folder, but its first byte finds no room.
  lDisk.Fill(4096);
  TbTestApp lApp(mFolder);
  TbUi::Script().OnDialog([&](TbDialogDriver& aSheet) {
    Connect(aSheet);
    ASSERT_TRUE(aSheet.SelectPage(1));
    TbDialogDriver lPage = aSheet.Page();
    TbAcquisitionPage& lAcquisition = AcquisitionPage(lApp);
    MessageBoxTexts();
    lAcquisition.mSaveFolder = lDisk.Folder();
    ASSERT_TRUE(lPage.Click(IDC_ACQ_START));
    // Ten images are asked for while the stream runs, so images do arrive. A progress of 0
    // afterwards therefore means that writing failed, not that nothing came in.
    ASSERT_TRUE(lPage.Type(IDC_ACQ_FRAMES_TO_SAVE, "10"));

    ASSERT_TRUE(lPage.Click(IDC_ACQ_FORMAT_IDS));
    ASSERT_TRUE(lPage.Click(IDC_ACQ_SAVE));
    WaitForSave(lPage, lAcquisition);
    EXPECT_EQ(MessageBoxTexts(), std::vector<std::string>{"Could not save ids.txt: No space left on device"});
    EXPECT_EQ(lPage.Position(IDC_ACQ_PROGRESS), 0);
    // The file exists with no bytes in it: creating it worked and writing the first ID did not.
    // This matches the progress of 0.
    EXPECT_EQ(std::filesystem::file_size(lDisk.Folder() + "/ids.txt"), 0u);

    // The compressor and its file are filled in directly, standing in for the movie dialog, so
    // that this save meets the full disk when it writes and not while it is being set up.
    lAcquisition.mVideoCompressor = new TbVideoCompressor();
    lAcquisition.mVideoCompressor->mCompVars.fccType = ICTYPE_VIDEO;
    lAcquisition.mVideoCompressor->mCompVars.fccHandler = TB_HANDLER_MJPG;
    lAcquisition.mVideoCompressor->mFileName = lDisk.Folder() + "/movie.avi";
    lAcquisition.mSaveFormat = TbAcquisitionPage::FORMAT_MOVIE;
    // UpdateData(FALSE) carries the members to the controls. Without it the radio buttons would
    // still show the ID list, and a later UpdateData(TRUE) would read that choice back over
    // mSaveFormat.
    lAcquisition.UpdateData(FALSE);
    ASSERT_TRUE(lPage.Click(IDC_ACQ_SAVE));
    WaitForSave(lPage, lAcquisition);
    EXPECT_EQ(MessageBoxTexts(),
              std::vector<std::string>{"Could not save movie frame: Cannot compress image! (No space left on device)"});
    EXPECT_EQ(lPage.Position(IDC_ACQ_PROGRESS), 0);
    ASSERT_TRUE(lPage.Click(IDC_ACQ_STOP));
    aSheet.MenuCommand(ID_APP_EXIT);
  });
  lApp.InitInstance();
}

// A colour camera whose bitmaps go through its Bayer filter: a Device-page Apply replaces the
// camera (and with it the filter) while a save runs. The save must end before the camera goes,
// or its thread converts the next image through freed memory.
class BayerSaveTest : public tbroad::TrabonRoadTest {
 protected:
  // The base has already connected the unit with its own camera on serial port 1. The colour model
  // takes that place, and the unit is then connected again for the test.
  void SetUp() override {
    TrabonRoadTest::SetUp();
    // The unit's threads read the serial peer: it is changed while they are stopped.
    mUnit->Disconnect();
    mUnit->GetSerialBridge().SetPeer(1, &mColour);
    ASSERT_EQ(mUnit->Connect(0u), 0u);
  }
  void TearDown() override {
    if (mUnit != nullptr) mUnit->Disconnect();
    mUnit->GetSerialBridge().SetPeer(1, &mCamera);
    TrabonRoadTest::TearDown();
  }
  // The unit keeps a pointer to this model. As a member of the derived class it is destroyed
  // before the base's members, mUnit among them, so the peer must be changed back before the
  // fixture goes.
  tbhardware::VidletJAICVM7CLModel mColour;
};

// A save with no end is started, the Device page is applied under it, and the test then shows two
// things: the save has stopped, and it stays stopped while new images arrive.
TEST_F(BayerSaveTest, ApplyOnTheDevicePageEndsASaveBeforeItsCameraGoes) {
  const std::string lImages = mFolder + "images";
  std::filesystem::create_directories(lImages);
  TbTestApp lApp(mFolder);
  TbUi::Script().OnDialog([&](TbDialogDriver& aSheet) {
    TbDialogDriver lDevicePage = aSheet.Page();
    ASSERT_TRUE(lDevicePage.Click(IDC_DEVICE_DETECT));
    TbUi::Script().OnDialog([](TbDialogDriver& aPicker) {
      EXPECT_TRUE(aPicker.Select(kCameraPickerList, "Jai CV M7+CL"));
      EXPECT_TRUE(aPicker.Ok());
    });
    ASSERT_TRUE(lDevicePage.Click(IDC_DEVICE_SELECT_CAMERA));
    ASSERT_TRUE(aSheet.Apply());
    ASSERT_EQ(lDevicePage.Text(IDC_DEVICE_STATUS), "Connected to device...");

    ASSERT_TRUE(aSheet.SelectPage(1));
    TbDialogDriver lPage = aSheet.Page();
    TbAcquisitionPage& lAcquisition = AcquisitionPage(lApp);
    const ULONGLONG lType = static_cast<ULONGLONG>(lApp.GetImageBuffer(TbChannel(0)).GetFormat().GetTypeID());
    // A set bit 0x10000 marks a format that is not colour: 0x10001 & 0x10000 gives 0x10000 and
    // would fail. Without a colour format no Bayer filter is in use and the test would prove
    // nothing.
    ASSERT_EQ(lType & 0x10000, 0u) << "a colour camera: " << std::hex << lType;
    TbUi::Script().AnswerFolder(lImages);
    ASSERT_TRUE(lPage.Click(IDC_ACQ_SAVE_TO));
    ASSERT_TRUE(lPage.Click(IDC_ACQ_START));
    ASSERT_TRUE(lPage.Click(IDC_ACQ_FORMAT_BITMAP));
    // An endless save cannot finish by itself, so when it is found ended below, Apply must have
    // ended it.
    ASSERT_TRUE(lPage.Click(IDC_ACQ_INFINITE));
    ASSERT_TRUE(lPage.Click(IDC_ACQ_SAVE));
    ASSERT_TRUE(lAcquisition.IsSaving());
    // Two files show that the thread is well into converting images through the camera's filter.
    // The page is pumped between looks so that its messages are handled meanwhile.
    Eventually([&] { return FilesIn(lImages, ".bmp").size() >= 2; }, "bitmaps of the save", [&] { lPage.Pump(); });

    // Back on the Device page, a changed page applied: the camera is made anew.
    ASSERT_TRUE(aSheet.SelectPage(0));
    ASSERT_TRUE(aSheet.Page().Type(IDC_DEVICE_NAME, "Line 5"));
    ASSERT_TRUE(aSheet.Apply());
    ASSERT_TRUE(lApp.HasCamera());
    EXPECT_FALSE(lAcquisition.IsSaving()) << "the save ended with its camera";
    EXPECT_TRUE(MessageBoxTexts().empty());

    // Apply started the stream again: only a thread that outlived its camera would take it.
    ASSERT_TRUE(aSheet.SelectPage(1));
    lPage = aSheet.Page();
    EXPECT_TRUE(lPage.IsEnabled(IDC_ACQ_SAVE));
    EXPECT_FALSE(lPage.IsVisible(IDC_ACQ_CANCEL_SAVE));
    ASSERT_TRUE(lApp.GetGrabber()->IsGrabbing(TbChannel(0)));
    const size_t lSaved = FilesIn(lImages, ".bmp").size();
    // Both baselines are taken first, then four more images are awaited: with 20 arrived, the wait
    // is for 24. A save thread still alive would have turned some of them into bitmaps, so an
    // unchanged file count shows it is gone.
    const ULONG lArrived = lApp.GetGrabber()->GetPerformanceMonitor(TbChannel(0)).GetImageCount();
    WaitForImages(lApp, lArrived + 4);
    lPage.Pump();
    EXPECT_EQ(FilesIn(lImages, ".bmp").size(), lSaved);
    ASSERT_TRUE(lPage.Click(IDC_ACQ_STOP));
    aSheet.MenuCommand(ID_APP_EXIT);
  });
  lApp.InitInstance();
}

// The unit is disconnected behind the app's back, so the grabber has to find out from images that
// fail to arrive.
TEST_F(MainRoadTest, ADeviceThatGoesAwayWhileStreamingShowsTheErrorAndNothingHangs) {
  TbTestApp lApp(mFolder);
  TbUi::Script().OnDialog([&](TbDialogDriver& aSheet) {
    Connect(aSheet);
    ASSERT_TRUE(aSheet.SelectPage(1));
    TbDialogDriver lPage = aSheet.Page();
    ASSERT_TRUE(lPage.Click(IDC_ACQ_START));
    // Three images first, so that the device goes away from a stream that is known to work and not
    // from one still starting.
    WaitForImages(lApp, 3);
    mUnit->Disconnect();
    const TbPerfMonitor& lMonitor = lApp.GetGrabber()->GetPerformanceMonitor(TbChannel(0));
    // The failure shows up only when an outstanding grab ends badly, some time after the
    // disconnect, so it is polled for before the status lines are refreshed.
    ASSERT_TRUE(Eventually([&] { return lMonitor.GetBadImageCount() != 0; }, "a bad image once the device is gone"));
    TbUi::FireTimer(lPage.Window(), TbAcquisitionPage::TIMER_STATUS);
    const std::string lError = lPage.Text(IDC_ACQ_LAST_ERROR);
    EXPECT_EQ(lError.find("No errors."), std::string::npos) << lError;
    EXPECT_EQ(lError.back(), '.') << lError;
    // Stop must return and end the grab although no device answers any more. A hang would show
    // here.
    ASSERT_TRUE(lPage.Click(IDC_ACQ_STOP));
    EXPECT_FALSE(lApp.GetGrabber()->IsGrabbing(TbChannel(0)));
    aSheet.MenuCommand(ID_APP_EXIT);
  });
  lApp.InitInstance();
}

TEST_F(MainRoadTest, AConfigurationFileDroppedOnTheDevicePageConnects) {
  // The address is that of the running unit, so the loaded entry can really be connected to. Entry
  // and camera carry the same name and type, and the checks below look for both on the page.
  const std::string lFile = WriteFile("dropped.xml", "<?xml version=\"1.0\"?>\n<Capture_Bench><DeviceList current=\"0\">"
                                                     "<Device><AccessMode>1</AccessMode><Address>" + mAddress +
                                                     "</Address><Name>Line 4</Name><DeviceType>Jai CV A33CL"
                                                     "</DeviceType><AnswerTimeout>500</AnswerTimeout></Device>"
                                                     "</DeviceList><camera name=\"Line 4\" type=\"Jai CV A33CL\"><jai_cva33cl>"
                                                     "<auto_trigger_mode>false</auto_trigger_mode><auto_trigger>400"
                                                     "</auto_trigger><trigger_input>0</trigger_input>"
                                                     "<trigger_polarity>1</trigger_polarity><shutter_mode>0"
                                                     "</shutter_mode><shutter_speed>0</shutter_speed></jai_cva33cl>"
                                                     "</camera></Capture_Bench>\n");
  TbTestApp lApp(mFolder);
  TbUi::Script().OnDialog([&](TbDialogDriver& aSheet) {
    TbDialogDriver lPage = aSheet.Page();
    EXPECT_FALSE(lPage.IsEnabled(IDC_DEVICE_NAME)) << "no entry yet";
    ASSERT_TRUE(tbuser::DropFiles(lPage.Window(), {lFile}));
    // The page works through what the drop left in its queue before its fields are read.
    lPage.Pump();
    EXPECT_EQ(lPage.Text(IDC_DEVICE_STATUS), "Connected to device...");
    EXPECT_EQ(lPage.Text(IDC_DEVICE_NAME), "Line 4");
    EXPECT_EQ(lPage.Text(IDC_DEVICE_CAMERA), "Jai CV A33CL");
    EXPECT_TRUE(lApp.HasCamera());
    EXPECT_EQ(lApp.mFileName, lFile);
    EXPECT_EQ(aSheet.Caption(), "Line 4 - Trabon");
    EXPECT_EQ(MessageBoxTexts(), std::vector<std::string>{});
    aSheet.MenuCommand(ID_APP_EXIT);
  });
  lApp.InitInstance();
}

// A page that fails its own check must be refused before anything is torn down, since a new camera
// would lose settings not yet saved.
TEST_F(MainRoadTest, ARefusedPageKeepsTheCameraAndTheConnection) {
  TbTestApp lApp(mFolder);
  TbUi::Script().OnDialog([&](TbDialogDriver& aSheet) {
    Connect(aSheet);
    // The pointer is kept to compare identity later: a camera made anew with equal settings would
    // not count as kept.
    TbCameraInterface* lCamera = lApp.GetCamera();
    ASSERT_NE(lCamera, nullptr);
    TbDialogDriver lPage = aSheet.Page();
    MessageBoxTexts();
    // 1000 is 31 * 32 + 8 and so is refused. A value such as 1440, which is 45 * 32, would pass.
    ASSERT_TRUE(lPage.Type(IDC_DEVICE_PACKET_SIZE, "1000"));
    aSheet.Apply();
    EXPECT_EQ(MessageBoxTexts(), std::vector<std::string>{"Packet size must be a multiple of 32"});
    EXPECT_EQ(lApp.GetCamera(), lCamera) << "the camera and its unsaved settings stay";
    EXPECT_TRUE(lApp.GetGrabber()->IsConnected());
    // The refused page stays in front, so the user can correct the value where it was typed.
    EXPECT_EQ(aSheet.ActivePage(), 0);
    aSheet.MenuCommand(ID_APP_EXIT);
  });
  lApp.InitInstance();
}

TEST_F(MainRoadTest, TestConnectsWithThePageAndLeavesItToApply) {
  TbTestApp lApp(mFolder);
  TbUi::Script().OnDialog([&](TbDialogDriver& aSheet) {
    TbDialogDriver lPage = aSheet.Page();
    ASSERT_TRUE(lPage.Click(IDC_DEVICE_DETECT));
    MessageBoxTexts();
    // No camera has been picked, so what Detect filled in is enough for Test. The connection it
    // makes is given up again, as the checks below show.
    ASSERT_TRUE(lPage.Click(IDC_DEVICE_TEST));
    EXPECT_EQ(MessageBoxTexts(), std::vector<std::string>{"Connected to the device..."});
    EXPECT_FALSE(lApp.GetGrabber()->IsConnected()) << "only tried";
    EXPECT_FALSE(lApp.HasCamera());
    EXPECT_TRUE(aSheet.IsApplyEnabled()) << "leaving the page connects for real";
    aSheet.MenuCommand(ID_APP_EXIT);
  });
  lApp.InitInstance();
}

// No device is simulated here: the flags are worked out from an entry and the settings alone,
// without connecting.
class ConnectionFlagsTest : public TrabonTest {};

TEST_F(ConnectionFlagsTest, SetIPNeedsANumericAddressAndAMAC) {
  WriteSetting("ShowOotionsOnStartup", 0);
  // The settings are written before the app is built, so the page finds them when it starts. With
  // forcing on, the address and MAC of an entry decide whether the flag to set the IP appears.
  WriteSetting(TbDeviceDlg::SETTING_FORCE_IP, 1);
  WriteSetting(TbDeviceDlg::SETTING_RECONNECTION, 0);
  TbTestApp lApp(mFolder);
  TbUi::Script().OnDialog([&](TbDialogDriver& aSheet) {
    auto& lPage = *static_cast<TbDeviceDlg*>(lApp.mPropertySheet.GetPage(0));
    // The MAC may be written with colons or dashes. A host name in place of a bracketed address,
    // or an empty MAC, drops the flag.
    const struct {
      const char* mAddress;
      const char* mMAC;
      ULONG mFlags;
    } lCases[] = {
        {"[192.168.2.10]", "02:00:00:00:00:01", TbDevice::FLAG_SET_IP_ON_CONNECT},
        {"[192.168.2.10]", "02-00-00-00-00-01", TbDevice::FLAG_SET_IP_ON_CONNECT},
        {"camera-4", "02:00:00:00:00:01", 0},
        {"[192.168.2.10]", "", 0},
    };
    for (const auto& lCase : lCases) {
      TbConfig lConfig;
      lConfig.AddDevice();
      lConfig.SetAddress(lCase.mAddress);
      lConfig.SetMACAddress(lCase.mMAC);
      // The second flag is expected in all four cases, whatever the entry says. For the host name
      // the expected value is 0 | FLAG_NO_DATA_LINK_CHECK_ON_ERROR, that flag alone.
      EXPECT_EQ(lPage.GetConnectionFlags(lConfig), lCase.mFlags | TbDevice::FLAG_NO_DATA_LINK_CHECK_ON_ERROR)
          << lCase.mAddress << " " << lCase.mMAC;
    }
    aSheet.MenuCommand(ID_APP_EXIT);
  });
  lApp.InitInstance();
  EXPECT_EQ(ReadSetting(TbDeviceDlg::SETTING_FORCE_IP), 1u) << "written back at the end";
}

// The start-up options chain the road: Detect at start, the camera picker after it, Apply after
// the choice, the Acquisition page after the connection. The Device page sends itself Detect
// while it is set up, so the road has run before the sheet first waits for the user.
TEST_F(MainRoadTest, StartUpOptionsRunTheRoadByThemselves) {
  // Each option sets off the next step of the road, so all four are needed to end on the
  // Acquisition page with no click on the sheet. They must be stored before the app starts.
  WriteSetting("DetectOnStartup", 1);
  WriteSetting("SelectCameraAfterDetect", 1);
  WriteSetting("ConnectAfterCameraSelection", 1);
  WriteSetting("AcquisitionAfterConnect", 1);
  TbTestApp lApp(mFolder);
  // Module 1 carries every plug-in's Camera Link models: the user picks the JAI one.
  TbUi::Script().OnDialog([](TbDialogDriver& aPicker) {
    EXPECT_TRUE(aPicker.Select(kCameraPickerList, "Jai CV A33CL"));
    aPicker.Ok();
  });
  // The sheet's script is queued second because the camera picker opens while the Device page is
  // being set up, before the sheet waits for input.
  TbUi::Script().OnDialog([&](TbDialogDriver& aSheet) {
    EXPECT_EQ(aSheet.Page().Text(IDC_DEVICE_CAMERA), "Jai CV A33CL") << "detected and chosen already";
    // Apply is pressed through the sheet's queue.
    aSheet.Pump();
    EXPECT_TRUE(lApp.HasCamera());
    EXPECT_TRUE(lApp.GetGrabber()->IsConnected());
    // Page 1 in front is the last link of the chain. The two checks before it tell a missing
    // camera or connection from a page that merely did not change.
    EXPECT_EQ(aSheet.ActivePage(), 1);
    aSheet.MenuCommand(ID_APP_EXIT);
  });
  lApp.InitInstance();
  // Two scripts were queued, so this also fails if the picker never came up.
  EXPECT_TRUE(TbUi::Script().IsUsedUp());
}

}  // namespace
