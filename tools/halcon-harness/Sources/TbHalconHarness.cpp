/*
 * Turns a command line into options and drives a HostSession with them. ParseHarnessOptions comes
 * first, since it also fills in the interface path that RunHarness hands to the session.
 * RunHarness passes results through one lambda that prints a line and counts failures; a second
 * lambda takes a grab's result on to the pattern check and the screenshot. Load, init and open end
 * the walk when they fail, because what follows needs them; later failures are counted and the
 * walk goes on.
 */
#include "TbHalconHarness.h"

#include <unistd.h>

#include <QApplication>
#include <QImage>
#include <QLabel>
#include <QPixmap>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>

#include "HalconHostSession.h"
#include "VidletImageGenerator.h"

namespace tbhalcon {

namespace {

std::string ErrorName(Herror aError) { return aError == HOST_OK ? "ok" : "error " + std::to_string(aError); }

// Whether a grey image holds the device's test pattern after its block ID.
bool HoldsPattern(const HImage& aImage) {
  const std::size_t lSample = aImage.kind == IMAGE_BYTE ? 1 : 2;
  const std::size_t lSize = lSample * static_cast<std::size_t>(aImage.width) * aImage.height;
  // The index runs over the whole buffer and goes to PatternByte as it is, so byte 4 is compared
  // with PatternByte(4), not PatternByte(0).
  for (std::size_t i = 4; i < lSize; ++i) {
    if (aImage.data[i] != tbhardware::VidletImageGenerator::PatternByte(static_cast<ULONG>(i))) return false;
  }
  return true;
}

// Shows the image in a window and saves what the window shows.
bool Screenshot(const HImage& aImage, const std::string& aFile) {
  // Made only when the process has no QApplication yet. It is declared before the window and so
  // destroyed after it, as a QWidget needs.
  std::unique_ptr<QApplication> lApplication;
  // QApplication keeps references to argc and argv, so they are static and outlive the object.
  static int sArgc = 1;
  static char sName[] = "halcon-harness";
  static char* sArgv[] = {sName, nullptr};
  if (QApplication::instance() == nullptr) lApplication = std::make_unique<QApplication>(sArgc, sArgv);
  QImage lImage(aImage.width, aImage.height, QImage::Format_Grayscale8);
  for (int y = 0; y < aImage.height; ++y) {
    // Qt pads a scan line to a multiple of four bytes, so each row is addressed by itself: 642
    // grey pixels take 644 bytes.
    uchar* lLine = lImage.scanLine(y);
    for (int x = 0; x < aImage.width; ++x) {
      const std::size_t lAt = static_cast<std::size_t>(y) * aImage.width + x;
      // 16-bit samples show their high byte.
      lLine[x] = aImage.kind == IMAGE_BYTE ? aImage.data[lAt] : aImage.data[2 * lAt + 1];
    }
  }
  QLabel lWindow;
  lWindow.setWindowTitle("halcon-harness");
  lWindow.setPixmap(QPixmap::fromImage(lImage));
  lWindow.resize(aImage.width, aImage.height);
  lWindow.show();
  QApplication::processEvents();
  const bool lSaved = lWindow.grab().save(QString::fromStdString(aFile), "PNG");
  lWindow.close();
  QApplication::processEvents();
  return lSaved;
}

}  // namespace

bool ParseHarnessOptions(const std::vector<std::string>& aArguments, HarnessOptions& aOptions, std::string& aError) {
  for (std::size_t i = 0; i < aArguments.size(); ++i) {
    const std::string& lArgument = aArguments[i];
    auto lValue = [&](std::string& aTarget) {
      if (i + 1 >= aArguments.size()) {
        aError = lArgument + " needs a value";
        return false;
      }
      // Steps the loop's own index, so the value is not read again as an option; a value that
      // itself starts with dashes is taken too.
      aTarget = aArguments[++i];
      return true;
    };
    std::string lText;
    if (lArgument == "--interface") {
      if (!lValue(aOptions.mInterface)) return false;
    } else if (lArgument == "--folder") {
      if (!lValue(aOptions.mFolder)) return false;
    } else if (lArgument == "--device") {
      if (!lValue(aOptions.mDevice)) return false;
    } else if (lArgument == "--camera") {
      if (!lValue(aOptions.mCamera)) return false;
    } else if (lArgument == "--screenshot") {
      if (!lValue(aOptions.mScreenshots)) return false;
    } else if (lArgument == "--check") {
      aOptions.mCheck = true;
    } else if (lArgument == "--size" || lArgument == "--grabs") {
      if (!lValue(lText)) return false;
      char* lEnd = nullptr;
      // For 640x480 this reads 640 and leaves lEnd at the x. Base 10 matters: 0x480 gives 0 and is
      // refused, not read as hexadecimal.
      const long lFirst = std::strtol(lText.c_str(), &lEnd, 10);
      if (lArgument == "--grabs") {
        if (*lEnd != '\0' || lFirst < 1 || lFirst > 1000) {
          aError = "--grabs takes 1 to 1000";
          return false;
        }
        aOptions.mGrabs = static_cast<int>(lFirst);
        continue;
      }
      if (*lEnd != 'x' || lFirst < 1) {
        aError = "--size takes WIDTHxHEIGHT";
        return false;
      }
      const long lSecond = std::strtol(lEnd + 1, &lEnd, 10);
      // lEnd now has to be at the end of the text, so 640x480a is refused. The range is tested on
      // long, before the casts to int; a number too big for strtol comes back as LONG_MAX and
      // fails here too.
      if (*lEnd != '\0' || lSecond < 1 || lFirst > 16384 || lSecond > 65535) {
        aError = "--size takes WIDTHxHEIGHT";
        return false;
      }
      aOptions.mWidth = static_cast<int>(lFirst);
      aOptions.mHeight = static_cast<int>(lSecond);
    } else {
      aError = "unknown argument " + lArgument;
      return false;
    }
  }
  if (aOptions.mInterface.empty()) {
    const char* lRoot = std::getenv("VEXLOR_ROOT");
    if (lRoot == nullptr) {
      aError = "--interface or VEXLOR_ROOT is needed";
      return false;
    }
    aOptions.mInterface = std::string(lRoot) + "/Binaries/HFGTL4700CL.so";
  }
  return true;
}

int RunHarness(const HarnessOptions& aOptions, std::ostream& aOut) {
  int lFailures = 0;
  auto lStep = [&](const std::string& aWhat, bool aPassed, const std::string& aDetail) {
    aOut << (aPassed ? "ok   " : "FAIL ") << aWhat << (aDetail.empty() ? "" : ": " + aDetail) << "\n";
    if (!aPassed) ++lFailures;
    return aPassed;
  };
  // Taken before the change of folder, since lBack needs it. After the change, a relative
  // screenshot folder is resolved from mFolder.
  const std::filesystem::path lOld = std::filesystem::current_path();
  if (!aOptions.mFolder.empty()) std::filesystem::current_path(aOptions.mFolder);
  // Goes back to the old folder on every return. Declared before lSession, it is destroyed after
  // it, so the session ends while still in mFolder.
  struct Back {
    std::filesystem::path mPath;
    ~Back() { std::filesystem::current_path(mPath); }
  } lBack{lOld};

  // With an error code the call does not throw; a folder that could not be made shows up later as
  // a failed screenshot step.
  std::error_code lNoFolder;
  if (!aOptions.mScreenshots.empty()) std::filesystem::create_directories(aOptions.mScreenshots, lNoFolder);
  HostSession lSession(aOptions.mInterface);
  if (!lStep("load " + aOptions.mInterface, lSession.IsLoaded(), lSession.GetLoadError())) return 1;
  if (!lStep("init", lSession.Init() == HOST_OK, "")) return 1;
  std::string lText;
  std::vector<std::string> lValues;
  INT lCount = 0;
  lStep("info 1", lSession.Info(1, &lText, &lValues, &lCount) == HOST_OK, std::to_string(lCount) + " camera types");

  FGInstance lOpen = lSession.MakeOpenValues();
  std::snprintf(lOpen.device, sizeof lOpen.device, "%s", aOptions.mDevice.c_str());
  if (!aOptions.mCamera.empty()) std::snprintf(lOpen.camera_type, sizeof lOpen.camera_type, "%s", aOptions.mCamera.c_str());
  lOpen.image_width = aOptions.mWidth;
  lOpen.image_height = aOptions.mHeight;
  lOpen.start_row = 0;
  lOpen.start_column = 0;
  Herror lError = 0;
  FGInstance* lInstance = lSession.Open(lOpen, &lError);
  if (!lStep("open " + aOptions.mDevice + " (" + lOpen.camera_type + ")", lInstance != nullptr, ErrorName(lError))) return 1;

  // Each get runs before its line is made: the line shows the value the get answered.
  Hcpar lValue{};
  bool lGot = lSession.GetParam(lInstance, "camera_model", &lValue, &lCount) == HOST_OK && lCount == 1;
  lStep("get camera_model", lGot, lGot && lValue.par.s != nullptr ? lValue.par.s : "");
  lGot = lSession.GetParam(lInstance, "exposure_time", &lValue, &lCount) == HOST_OK;
  lStep("get exposure_time", lGot, std::to_string(lValue.par.l));
  // Sent from a value of its own, so the 16 is not put into lValue before the get below reads it
  // back.
  Hcpar lGranularity{};
  lGranularity.par.l = 16;
  lGranularity.type = PARAM_INTEGER;
  lStep("set pulse_gen_granularity 16", lSession.SetParam(lInstance, "pulse_gen_granularity", lGranularity) == HOST_OK, "");
  lGot = lSession.GetParam(lInstance, "pulse_gen_granularity", &lValue, &lCount) == HOST_OK;
  lStep("get pulse_gen_granularity", lGot && lValue.par.l == 16, std::to_string(lValue.par.l));

  int lShot = 0;
  // aResult is computed before the body runs, so the image count read here is that of the grab
  // just made. Without an image the pattern and screenshot steps are skipped, and only image 0 is
  // shown.
  auto lDelivered = [&](const std::string& aWhat, Herror aResult) {
    if (!lStep(aWhat, aResult == HOST_OK && lSession.GetImageCount() >= 1, ErrorName(aResult))) return;
    const HImage& lImage = lSession.GetImage(0);
    aOut << "     " << lSession.GetImageCount() << " image(s) " << lImage.width << " x " << lImage.height << "\n";
    if (aOptions.mCheck && lSession.GetImageCount() == 1) lStep("  pattern", HoldsPattern(lImage), "");
    if (!aOptions.mScreenshots.empty()) {
      // lShot counts on across both loops: with two grabs each, the asynchronous ones are saved as
      // halcon-3.png and halcon-4.png.
      const std::string lFile = aOptions.mScreenshots + "/halcon-" + std::to_string(++lShot) + ".png";
      lStep("  screenshot " + lFile, Screenshot(lImage, lFile), "");
    }
  };
  for (int i = 0; i < aOptions.mGrabs; ++i) lDelivered("grab " + std::to_string(i + 1), lSession.Grab(lInstance));
  lStep("grab start async", lSession.GrabStartAsync(lInstance, 1000.0) == HOST_OK, "");
  for (int i = 0; i < aOptions.mGrabs; ++i) {
    lDelivered("grab async " + std::to_string(i + 1), lSession.GrabAsync(lInstance, 1000.0));
  }
  lStep("info 4", lSession.Info(4, &lText, &lValues, &lCount) == HOST_OK, std::to_string(lCount) + " parameters");
  lStep("close", lSession.Close(lInstance) == HOST_OK, "");
  aOut << (lFailures == 0 ? "passed" : std::to_string(lFailures) + " step(s) failed") << "\n";
  return lFailures == 0 ? 0 : 1;
}

}  // namespace tbhalcon
