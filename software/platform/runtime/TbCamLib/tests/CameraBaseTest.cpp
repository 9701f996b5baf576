// The camera base classes: standard parameters with ranges from the limits, the Camera Link
// signal settings, the base's XML share, buffer set-up, and the registry's picker.
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "Mfc.h"
#include "MfcDriver.h"
#include "TbCameraCreator.h"
#include "TbCameraLVDS.h"
#include "TbCameraLink.h"
#include "TbCameraRegistry.h"
#include "TbConfig.h"
#include "TbDevice.h"
#include "TbErrorInfo.h"
#include "TbGrabber.h"
#include "TbImageBuffer.h"
#include "TbPixelConverter.h"
#include "TbPropertySheet.h"
#include "TbResultCodes.h"
#include "TbXMLDocument.h"

namespace {

// Only the message part of the error record is returned, as a string of its own, so it outlives
// the local record and can be streamed into a failing assertion.
std::string ErrorText(const TbErrorInterface& aObject) {
  TbErrorInfo lInfo;
  aObject.GetErrorInfo(&lInfo);
  return lInfo.mMessage;
}

// The expected numbers in the tests below are derived from these limits, so a change here has to
// be carried into their tables. The minimums for black level (2), gain (-5) and exposure (10) are
// not zero, so a default that was really taken from the limits can be told from a field merely
// left at zero.
TbCameraLimits TestLimits() {
  TbCameraLimits lLimits;
  lLimits.mSupportedImageTypes[0] = 1;
  lLimits.mSupportedImageTypes[1] = 0;
  lLimits.mMinSizeX = 8;
  lLimits.mMaxSizeX = 2048;
  // Minimum and maximum are equal, which pins SizeY to 1 for a line-scan model.
  lLimits.mMinSizeY = 1;
  lLimits.mMaxSizeY = 1;
  lLimits.mMaxOffsetX = 2040;
  lLimits.mMinBlackLevel = 2;
  lLimits.mMaxBlackLevel = 60;
  lLimits.mGainQuantity = 3;
  lLimits.mMinGain = -5;
  lLimits.mMaxGain = 20;
  lLimits.mMinOffset = 0;
  lLimits.mMaxOffset = 255;
  // Only modes 1 and 4 are flagged. The parameter's range still runs from 0 to 4, so mode 0 passes
  // a plain range check and has to be refused by its missing flag.
  lLimits.mSupportedSyncModes[1] = 1;
  lLimits.mSupportedSyncModes[4] = 1;
  lLimits.mMinExposureTime = 10;
  lLimits.mMaxExposureTime = 50000;
  lLimits.mMinFrameRate = 1.0;
  lLimits.mMaxFrameRate = 120.0;
  lLimits.mTestPatternCount = 2;
  lLimits.ClearPixelTypes();
  // The order of the two entries matters: the 12-bit type comes first and is the default the tests
  // expect, 0x10003. Swapping them would make 0x10001 the default.
  lLimits.AddPixelTypeInfo(TbString("Grayscale 12, 1 taps"), 0x10003, 1);
  lLimits.AddPixelTypeInfo(TbString("Grayscale 8, 1 taps"), 0x10001, 1);
  return lLimits;
}

// A line-scan LVDS model with one setting of its own.
class TbTestLineCamera : public TbCameraLVDS {
 public:
  // The base constructor has already set up the standard parameters when own_setting is added.
  // That makes it a parameter of the model, which the XML test relies on when it checks that the
  // base leaves it out.
  explicit TbTestLineCamera(TbGrabber* aGrabber) : TbCameraLVDS(aGrabber, TestLimits()) {
    AddParameter(TbString("own_setting"), TB_PARAMETER_USHORT, DEFAULT_AUTOMATIC_ID, TbString());
  }
};

TEST(CameraBaseTest, StandardParametersTakeTheLimits) {
  TbGrabber lGrabber(true, 0);
  TbTestLineCamera lCamera(&lGrabber);
  // A constructor cannot return a result code, so the camera's stored error state is asked
  // instead. With a null record only the code comes back, and 0 means that set-up went through.
  ASSERT_EQ(lCamera.GetErrorInfo(nullptr), 0u) << ErrorText(lCamera);
  struct Range {
    ULONG mIdentifier;
    const char* mName;
    LONGLONG mMinimum, mMaximum, mValue;
  };
  // Sizes start at their maximum and most other settings at their minimum, while the
  // synchronization mode and the pixel type start at the first supported entry. The pixel type has
  // the full 64-bit range, because its identifiers are checked against a list and not between two
  // bounds. The lowest value is written as a subtraction since its magnitude does not fit a signed
  // 64-bit literal.
  const Range lRanges[] = {
      {TB_CAMERA_SIZE_X, "SizeX", 8, 2048, 2048},  // the whole image
      {TB_CAMERA_SIZE_Y, "SizeY", 1, 1, 1},
      {TB_CAMERA_OFFSET_X, "OffsetX", 0, 2040, 0},
      {TB_CAMERA_BLACK_LEVEL, "BlackLevel", 2, 60, 2},
      {TB_CAMERA_EXPOSURE_TIME, "ExposureTime", 10, 50000, 10},
      {TB_CAMERA_TEST_PATTERN, "TestPattern", 0, 2, 0},
      {TB_CAMERA_IMAGE_TYPE, "ImageType", 0, 1, 0},  // line scan only
      {TB_CAMERA_SYNCHRONIZATION_MODE, "SynchronizationMode", 0, 4, 1},  // the first supported
      {TB_CAMERA_PIXEL_TYPE, "PixelType", -0x7FFFFFFFFFFFFFFFLL - 1, 0x7FFFFFFFFFFFFFFFLL, 0x10003},
      {TB_CAMERA_GAIN + 1, "GainA", -5, 20, -5},
      {TB_CAMERA_GAIN + 3, "GainC", -5, 20, -5},
      {TB_CAMERA_OFFSET + 2, "OffsetB", 0, 255, 0},
  };
  for (const Range& lRange : lRanges) {
    LONGLONG lMinimum = 0, lMaximum = 0, lValue = 0;
    ASSERT_EQ(lCamera.GetParameterRange(lRange.mIdentifier, lMinimum, lMaximum), 0u) << lRange.mName;
    EXPECT_EQ(lMinimum, lRange.mMinimum) << lRange.mName;
    EXPECT_EQ(lMaximum, lRange.mMaximum) << lRange.mName;
    EXPECT_EQ(lCamera.GetParameter(lRange.mIdentifier, lValue), 0u);
    EXPECT_EQ(lValue, lRange.mValue) << lRange.mName;
    EXPECT_STREQ(lCamera.GetParameterName(lRange.mIdentifier).c_str_ascii(), lRange.mName);
  }
  // Channels from 1 to the gain quantity, nothing beside them.
  EXPECT_FALSE(lCamera.HasParameter(TB_CAMERA_GAIN));
  // The gain quantity is 3, so channels sit at offsets 1 to 3 from the base identifier, and 4 is
  // the first one past the end.
  EXPECT_FALSE(lCamera.HasParameter(TB_CAMERA_GAIN + 4));
  EXPECT_FALSE(lCamera.HasParameter(TB_CAMERA_OFFSET + 4));
  double lMinimum = 0, lMaximum = 0;
  // The frame rate is a floating-point parameter, so it is queried through the double overload and
  // cannot be a row of the integer table above.
  ASSERT_EQ(lCamera.GetParameterRange(TB_CAMERA_FRAME_RATE, lMinimum, lMaximum), 0u);
  EXPECT_EQ(lMaximum, 120.0);

  // The setters check against the limits.
  EXPECT_EQ(lCamera.SetSizeX(2049), TB_RESULT_INVALID_ARGUMENT);
  EXPECT_EQ(lCamera.SetSizeX(2048), 0u);
  EXPECT_EQ(lCamera.SetSynchronizationMode(0), TB_RESULT_INVALID_ARGUMENT);
  EXPECT_EQ(lCamera.SetSynchronizationMode(4), 0u);
  EXPECT_EQ(lCamera.SetImageType(1), TB_RESULT_INVALID_ARGUMENT);
  EXPECT_EQ(ErrorText(lCamera), "Area scan is not supported");
  // The two refusals differ on purpose. Channel 3 exists but -6 is below its minimum of -5, an
  // invalid argument; channel 4 does not exist, so even the acceptable value 0 gives not found.
  EXPECT_EQ(lCamera.SetGain(3, -6), TB_RESULT_INVALID_ARGUMENT);
  EXPECT_EQ(lCamera.SetGain(4, 0), TB_RESULT_NOT_FOUND);
  EXPECT_EQ(lCamera.SetImageFlip(true), TB_RESULT_INVALID_ARGUMENT);  // not supported by the limits
  // Type and tap count are matched as a pair: 0x10001 was listed with 1 tap, so the same type with
  // 2 taps is not supported.
  EXPECT_TRUE(lCamera.SupportsPixelType(0x10001, 1));
  EXPECT_FALSE(lCamera.SupportsPixelType(0x10001, 2));

  // Ranges and descriptions per channel: the description only after a range that took.
  EXPECT_EQ(lCamera.DescribeGain(2, TbString("Gain of tap B"), -1, 10), 0u);
  LONGLONG lLow = 0, lHigh = 0;
  lCamera.GetParameterRange(TB_CAMERA_GAIN + 2, lLow, lHigh);
  EXPECT_EQ(lHigh, 10);
  EXPECT_STREQ(lCamera.GetParameterDescription(TB_CAMERA_GAIN + 2).c_str_ascii(), "Gain of tap B");
  EXPECT_EQ(lCamera.DescribeOffset(7, TbString("none"), 0, 1), TB_RESULT_NOT_FOUND);
  EXPECT_EQ(lCamera.SetBayerFilter(TbPixelConverter::FLAG_BAYER_RGGB, true), 0u);
  ULONG lFilter = 0;
  lCamera.GetParameter(TB_CAMERA_BAYER_FILTER, lFilter);
  EXPECT_EQ(lFilter, TbPixelConverter::FLAG_BAYER_RGGB);
}

TEST(CameraBaseTest, SignalSettingsAndModules) {
  TbGrabber lGrabber(true, 0);
  TbCameraLink lPlain(&lGrabber);
  ULONG lSelect = 0;
  EXPECT_EQ(lPlain.GetSerialSelectFunction(lSelect), 0u);
  EXPECT_EQ(lSelect, 1u);
  EXPECT_EQ(lPlain.SetFrameValidPolarity(true), 0u);
  bool lFlag = false;
  // The value written by the setter is read back by parameter name, which shows that both ways
  // reach the same setting. The line-valid select below is checked in the opposite direction.
  EXPECT_EQ(lPlain.GetParameter(TbString("FrameValidPolarity"), lFlag), 0u);
  EXPECT_TRUE(lFlag);
  EXPECT_EQ(lPlain.SetLineValidFunctionSelect(4), TB_RESULT_INVALID_ARGUMENT);
  EXPECT_EQ(lPlain.SetParameter(TbString("LineValidFunctionSelect"), UCHAR{3}), 0u);
  UCHAR lFunction = 0;
  EXPECT_EQ(lPlain.GetLineValidFunctionSelect(lFunction), 0u);
  EXPECT_EQ(lFunction, 3);
  // The LVDS base fixes the function selects: they cannot be changed.
  TbTestLineCamera lLine(&lGrabber);
  EXPECT_EQ(lLine.SetFrameValidFunctionSelect(1), TB_RESULT_INVALID_ARGUMENT);
  EXPECT_EQ(ErrorText(lLine), "Parameter is read-only!");
  EXPECT_EQ(lLine.SetGPIOOutputEnabled(true), 0u);
  EXPECT_EQ(lLine.GetParameter(TbString("GPIOOutputEnabled"), lFlag), 0u);
  EXPECT_TRUE(lFlag);

  TbCameraRegistry::CameraIDList lLink;
  TbCameraRegistry::CameraIDList lLVDS;
  TbCameraLink::GetSupportedModules(lLink);
  TbCameraLVDS::GetSupportedModules(lLVDS);
  ASSERT_FALSE(lLink.empty());
  ASSERT_FALSE(lLVDS.empty());
  // The first number goes into the high byte and the second into the low byte, so this identifier
  // is 0x0100.
  EXPECT_EQ(lLink.front(), TbCameraRegistry::GetCameraID(1, 0));
  // The lists must not overlap: model creators offer their model on the modules of their
  // interface, so a shared identifier would list a Camera Link model for an LVDS module and the
  // reverse.
  for (ULONG lID : lLVDS) EXPECT_EQ(std::count(lLink.begin(), lLink.end(), lID), 0) << lID;
}

// The base saves its own parameters in the camera element, not the model's, and loads them
// back; a document without the element gives 9.
TEST(CameraBaseTest, BaseShareOfTheCameraElement) {
  TbGrabber lGrabber(true, 0);
  TbTestLineCamera lCamera(&lGrabber);
  TbXMLDocument lDocument(TbString((::testing::TempDir() + "camera-" + std::to_string(getpid()) + ".xml").c_str()));
  ASSERT_EQ(lDocument.CreateDocument("Capture_Bench", 1, 0), 0u);
  ASSERT_EQ(lCamera.SetSizeX(1024), 0u);
  // The model name becomes the element's type attribute, and loading looks the element up by it.
  // The second camera below therefore needs the same name before it can load.
  ASSERT_EQ(lCamera.SetParameter(TB_CAMERA_MODEL, TbString("Line Camera"), false), 0u);
  ASSERT_EQ(lCamera.SaveToXML(lDocument), 0u) << ErrorText(lCamera);
  ASSERT_EQ(lDocument.GotoElement("camera"), 0u);
  TbString lText;
  lDocument.GetAttribute("name", lText);
  EXPECT_STREQ(lText.c_str_ascii(), "");  // no device entry yet
  lDocument.GetAttribute("type", lText);
  EXPECT_STREQ(lText.c_str_ascii(), "Line Camera");
  EXPECT_EQ(lDocument.GotoElement("parameter", "name", "SizeX"), 0u);
  lDocument.GotoParentElement();
  EXPECT_NE(lDocument.GotoElement("parameter", "name", "own_setting"), 0u);
  // The failed search did not enter a parameter, so this step goes from the camera element up to
  // the root, where the load below starts.
  lDocument.GotoParentElement();
  // The model parameter is writable again after the save.
  EXPECT_EQ(lCamera.GetAttributes(TbString("own_setting")) & TB_ATTRIBUTE_READ_ONLY, 0u);

  // A fresh camera starts with SizeX at 2048, so the 1024 read after loading can only have come
  // from the document.
  TbTestLineCamera lOther(&lGrabber);
  ASSERT_EQ(lOther.SetParameter(TB_CAMERA_MODEL, TbString("Line Camera"), false), 0u);
  ASSERT_EQ(lOther.LoadFromXML(lDocument), 0u) << ErrorText(lOther);
  USHORT lSize = 0;
  lOther.GetSizeX(lSize);
  EXPECT_EQ(lSize, 1024);
  TbXMLDocument lEmpty(TbString("unused.xml"));
  ASSERT_EQ(lEmpty.CreateDocument("Capture_Bench", 1, 0), 0u);
  EXPECT_EQ(lOther.LoadFromXML(lEmpty), TB_RESULT_CORRUPTED_FILE);
}

// The document's "camera" elements, as (name, type) pairs in document order.
std::vector<std::pair<std::string, std::string>> CameraElements(TbXMLDocument& aDocument) {
  std::vector<std::pair<std::string, std::string>> lElements;
  // Without a first child the cursor has not moved down, so the function returns without the step
  // back up.
  if (aDocument.GotoFirstChild() != 0) return lElements;
  do {
    TbString lElement, lName, lType;
    aDocument.GetName(lElement);
    // In a do-while loop, continue jumps to the condition, so the cursor still advances to the
    // next sibling and the loop cannot stick on a foreign element.
    if (lElement != "camera") continue;
    aDocument.GetAttribute("name", lName);
    aDocument.GetAttribute("type", lType);
    lElements.emplace_back(lName.c_str_ascii(), lType.c_str_ascii());
  } while (aDocument.GotoNextElement() == 0);
  // Puts the cursor back on the element it started from, so that saves and loads after this call
  // search from the same place.
  aDocument.GotoParentElement();
  return lElements;
}

// A grabber whose device was set up from an entry of that name, and a camera of one model on it.
struct TbNamedSetup {
  TbNamedSetup(const char* aDevice, const char* aModel) : mCamera(&mGrabber) {
    TbConfig& lConfig = mGrabber.GetDevice().GetConfig();
    lConfig.AddDevice();
    lConfig.SetName(aDevice);
    mCamera.SetParameter(TB_CAMERA_MODEL, TbString(aModel), false);
  }
  // The grabber is declared before the camera because members are constructed in this order and
  // destroyed in reverse: the camera receives the grabber's address and must not outlive it.
  TbGrabber mGrabber{true, 0};
  TbTestLineCamera mCamera;
};

// One document holds the cameras of several devices: each camera replaces and loads only its
// own element, found by the device entry's name and the registered model.
TEST(CameraBaseTest, EachCameraKeepsItsOwnElement) {
  TbXMLDocument lDocument(TbString("unused.xml"));
  ASSERT_EQ(lDocument.CreateDocument("Capture_Bench", 1, 0), 0u);
  TbNamedSetup lA("Left", "Model A");
  TbNamedSetup lB("Right", "Model B");
  ASSERT_EQ(lA.mCamera.SetSizeX(100), 0u);
  ASSERT_EQ(lB.mCamera.SetSizeX(200), 0u);
  ASSERT_EQ(lA.mCamera.SaveToXML(lDocument), 0u) << ErrorText(lA.mCamera);
  ASSERT_EQ(lB.mCamera.SaveToXML(lDocument), 0u) << ErrorText(lB.mCamera);
  using Elements = std::vector<std::pair<std::string, std::string>>;
  EXPECT_EQ(CameraElements(lDocument), (Elements{{"Left", "Model A"}, {"Right", "Model B"}}));
  // Saving again replaces only the camera's own element.
  ASSERT_EQ(lA.mCamera.SetSizeX(300), 0u);
  ASSERT_EQ(lA.mCamera.SaveToXML(lDocument), 0u);
  // The order has changed because a save removes the old element and appends the new one at the
  // end, so Left now follows Right.
  EXPECT_EQ(CameraElements(lDocument), (Elements{{"Right", "Model B"}, {"Left", "Model A"}}));

  // The last two rows combine a name and a model that both occur in the document but not in the
  // same element, so matching on just one of them would load wrongly. Their 2048 is the untouched
  // default: a failed load changes no size.
  const struct {
    const char* mDevice;
    const char* mModel;
    ULONG mResult;
    USHORT mSizeX;
  } lLoads[] = {
      {"Left", "Model A", 0, 300},
      {"Right", "Model B", 0, 200},
      {"Left", "Model B", TB_RESULT_CORRUPTED_FILE, 2048},   // another device's model
      {"Centre", "Model A", TB_RESULT_CORRUPTED_FILE, 2048},  // another device
  };
  for (const auto& lLoad : lLoads) {
    TbNamedSetup lTarget(lLoad.mDevice, lLoad.mModel);
    EXPECT_EQ(lTarget.mCamera.LoadFromXML(lDocument), lLoad.mResult) << lLoad.mDevice << lLoad.mModel;
    USHORT lSize = 0;
    lTarget.mCamera.GetSizeX(lSize);
    EXPECT_EQ(lSize, lLoad.mSizeX) << lLoad.mDevice << lLoad.mModel;
    TbString lRoot;
    // The cursor has to be back on the root after a load that failed as well as one that
    // succeeded, otherwise the next row would search from the wrong element.
    lDocument.GetName(lRoot);
    EXPECT_STREQ(lRoot.c_str_ascii(), "Capture_Bench");
  }
}

// A model may widen its own limits in place: the setters and range queries follow at once,
// and a range the model described itself stays until the limits behind it change.
TEST(CameraBaseTest, SettersCheckTheLimitsAsTheyStandNow) {
  TbGrabber lGrabber(true, 0);
  TbTestLineCamera lCamera(&lGrabber);
  ASSERT_EQ(lCamera.DescribeGain(2, TbString("Gain of tap B"), -1, 10), 0u);
  // GetLimits gives access to the camera's own limits, so this assignment takes effect without any
  // further call to the camera.
  lCamera.GetLimits().mMaxSizeX = 4096;
  lCamera.GetLimits().mMaxFrameRate = 240.0;
  EXPECT_EQ(lCamera.SetSizeX(4096), 0u) << ErrorText(lCamera);
  EXPECT_EQ(lCamera.SetFrameRate(200.0), 0u) << ErrorText(lCamera);
  LONGLONG lMinimum = 0, lMaximum = 0;
  lCamera.GetParameterRange(TB_CAMERA_SIZE_X, lMinimum, lMaximum);
  EXPECT_EQ(lMaximum, 4096);
  // The size and frame rate limits have changed but the gain limits have not, so the described
  // range of -1 to 10 still holds. That is why 11 is refused below, although the limits themselves
  // would allow up to 20.
  lCamera.GetParameterRange(TB_CAMERA_GAIN + 2, lMinimum, lMaximum);
  EXPECT_EQ(lMaximum, 10);
  EXPECT_EQ(lCamera.SetGain(2, 11), TB_RESULT_INVALID_ARGUMENT);
  // Narrowed again: the old maximum is refused, the value set stays.
  lCamera.GetLimits().mMaxSizeX = 640;
  lCamera.GetLimits().mMaxGain = 30;
  EXPECT_EQ(lCamera.SetSizeX(641), TB_RESULT_INVALID_ARGUMENT);
  EXPECT_EQ(ErrorText(lCamera), "Value 641 does not fit in the range of 8-640 for property SizeX");
  USHORT lSize = 0;
  lCamera.GetSizeX(lSize);
  // Limits are checked when a value is set, not applied to values already stored, so 4096 survives
  // a maximum of 640.
  EXPECT_EQ(lSize, 4096);
  EXPECT_EQ(lCamera.SetGain(2, 30), 0u);  // the gain limits changed: they replace the description's
}

TEST(CameraBaseTest, SetupBufferTakesSizeAndPixelType) {
  TbGrabber lGrabber(true, 0);
  TbTestLineCamera lCamera(&lGrabber);
  ASSERT_EQ(lCamera.SetSizeX(512), 0u);
  ASSERT_EQ(lCamera.SetPixelType(0x10001), 0u);
  // The buffer starts as a single pixel, so the sizes checked below must come from the camera. At
  // 8 bits per pixel, 512 by 1 pixels take 512 bytes.
  TbImageBuffer lBuffer(1, 1, 0x10001);
  ASSERT_EQ(lCamera.SetupBuffer(lBuffer), 0u) << ErrorText(lCamera);
  EXPECT_EQ(lBuffer.GetSizeX(), 512u);
  EXPECT_EQ(lBuffer.GetSizeY(), 1u);
  EXPECT_EQ(lBuffer.GetBufferSize(), 512u);
  LONGLONG lEffective = 0;
  EXPECT_EQ(lCamera.GetEffectivePixelType(lEffective), 0u);
  EXPECT_EQ(lEffective, 0x10001);
  // Both calls must return the same object, so a caller may keep the reference and see later
  // changes to the filter.
  EXPECT_EQ(&lCamera.GetRGBFilter(), &lCamera.GetRGBFilter());
  EXPECT_EQ(lCamera.ResetCamera(), 0u);
  EXPECT_EQ(lCamera.LocalUpdate(false), 0u);
}

// A model that adds two pages and makes the first its sheet's advanced page: the camera's
// dialog shows it after every other page.
class TbAdvancedPageCamera : public TbTestLineCamera {
 public:
  using TbTestLineCamera::TbTestLineCamera;
  ULONG AddPropertyPage(void* aSheet) override {
    const ULONG lResult = TbTestLineCamera::AddPropertyPage(aSheet);
    if (lResult != 0) return lResult;
    // The sheet arrives as an untyped pointer, which dynamic_cast cannot take. It is first cast to
    // the base class and only then tested for the derived sheet that knows advanced pages.
    auto* lSheet = static_cast<CPropertySheet*>(aSheet);
    auto* lAdvanced = new CPropertyPage(0);
    // Without this flag the page would take its caption from its dialog template and ignore
    // pszTitle.
    lAdvanced->m_psp.dwFlags |= PSP_USETITLE;
    lAdvanced->m_psp.pszTitle = "Image";
    lSheet->AddPage(lAdvanced);
    auto* lTbSheet = dynamic_cast<TbPropertySheet*>(lSheet);
    if (lTbSheet == nullptr) return 34;
    lTbSheet->SetAdvancedPage(lAdvanced, true);
    EXPECT_TRUE(lTbSheet->IsAdvancedPage(lAdvanced));
    // This page is added after the advanced one on purpose: by insertion alone the order would be
    // Camera, Image, Status, so the test can see that Image was moved to the end.
    auto* lStatus = new CPropertyPage(0);
    lStatus->m_psp.dwFlags |= PSP_USETITLE;
    lStatus->m_psp.pszTitle = "Status";
    lSheet->AddPage(lStatus);
    return 0;
  }
};

TEST(CameraSheetTest, AdvancedPageComesLast) {
  TbGrabber lGrabber(true, 0);
  TbAdvancedPageCamera lCamera(&lGrabber);
  std::vector<std::string> lTitles;
  // The handler is installed before ShowDialog because that call returns only once the dialog is
  // closed, here by the handler's own Cancel, which yields the aborted result.
  TbUi::Script().OnDialog([&](TbDialogDriver& aDialog) {
    lTitles = aDialog.PageTitles();
    aDialog.Cancel();
  });
  EXPECT_EQ(lCamera.ShowDialog(nullptr), TB_RESULT_ABORTED);
  TbUi::Reset();
  EXPECT_EQ(lTitles, (std::vector<std::string>{"Camera", "Status", "Image"}));
}

class TbPickerCreator : public TbCameraCreator {
 public:
  explicit TbPickerCreator(const char* aModel) {
    // Registration passes this object as the creator, so it has to stay alive for as long as its
    // model can be chosen.
    TbCameraRegistry::AddCamera({0x0E07}, TbString(aModel), TbString("Picker"), this, -1);
  }
  TbCameraInterface* Create(TbGrabber* aGrabber) override { return new TbCameraLink(aGrabber); }
};

class CameraPickerTest : public ::testing::Test {
 protected:
  void TearDown() override { TbUi::Reset(); }
  // Declaration order is registration order and so the order in the picker's list: Picker One is
  // row 0 and Picker Two row 1.
  TbPickerCreator mFirst{"Picker One"};
  TbPickerCreator mSecond{"Picker Two"};
};

TEST_F(CameraPickerTest, ListsTheModelsOfTheDeviceAndMovesTheCursor) {
  TbCameraRegistry lRegistry;
  ASSERT_EQ(lRegistry.FindCamera(TbString("Picker Two")), 0u);
  TbUi::Script().OnDialog([](TbDialogDriver& aDialog) {
    EXPECT_EQ(aDialog.Caption(), "Select Camera");
    EXPECT_EQ(aDialog.Items(30201), (std::vector<std::string>{"Picker One", "Picker Two"}));
    EXPECT_EQ(aDialog.Selection(30201), 1);  // the model under the cursor
    // A failing ASSERT leaves only this handler, not the test, and the Ok below would then be
    // skipped.
    ASSERT_TRUE(aDialog.Select(30201, 0));
    aDialog.Ok();
  });
  ASSERT_EQ(lRegistry.SelectCamera(nullptr, 0x0E07), 0u);
  TbString lName;
  ASSERT_EQ(lRegistry.GetName(lName), 0u);
  EXPECT_STREQ(lName.c_str_ascii(), "Picker One");

  // Selecting a row alone must not move the registry's cursor. Row 1 is chosen and then cancelled,
  // so the cursor stays on Picker One from the round before.
  TbUi::Script().OnDialog([](TbDialogDriver& aDialog) {
    ASSERT_TRUE(aDialog.Select(30201, 1));
    aDialog.Cancel();
  });
  EXPECT_EQ(lRegistry.SelectCamera(nullptr, 0x0E07), TB_RESULT_ABORTED);
  ASSERT_EQ(lRegistry.GetName(lName), 0u);
  EXPECT_STREQ(lName.c_str_ascii(), "Picker One");
  EXPECT_EQ(lRegistry.SelectCamera(nullptr, 0x0E08), TB_RESULT_NOT_FOUND);

  TbCameraInterface* lCamera = nullptr;
  // Creation refuses a null grabber, so the registry's address stands in for one. The new camera
  // belongs to the caller, who deletes it.
  ASSERT_EQ(lRegistry.CreateCamera(&lCamera, reinterpret_cast<TbGrabber*>(&lRegistry)), 0u);
  delete lCamera;
}

}  // namespace
