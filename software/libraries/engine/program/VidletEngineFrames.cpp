/*
 * Fills a list of equally sized buffers, either with a computed pattern or with the files of a
 * folder, and owns them until destruction. Load sets the size that Allocate uses, and a buffer
 * joins the list only once it is completely filled, so Get never returns a partial image.
 */
#include "VidletEngineFrames.h"

#include <algorithm>
#include <filesystem>
#include <fstream>

#include "Win32Memory.h"

VidletEngineFrames::~VidletEngineFrames() {
  // MEM_RELEASE requires a size of 0 and gives back the whole reservation.
  for (UCHAR* lFrame : mFrames) VirtualFree(lFrame, 0, MEM_RELEASE);
}

UCHAR* VidletEngineFrames::Allocate(std::string& aError) {
  auto* lFrame = static_cast<UCHAR*>(VirtualAlloc(nullptr, mSize, MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE));
  if (lFrame == nullptr) aError = "not enough memory for the images";
  return lFrame;
}

bool VidletEngineFrames::Load(const std::string& aFolder, ULONG aSize, std::string& aError,
                              std::vector<std::string>& aWarnings) {
  mSize = aSize;
  if (aFolder.empty()) {
    for (ULONG lImage = 0; lImage < PATTERN_IMAGES; ++lImage) {
      UCHAR* lFrame = Allocate(aError);
      if (lFrame == nullptr) return false;
      // Byte 300 of image 2 is 300 + 1 + 34 = 335, stored as 79.
      for (ULONG i = 0; i < aSize; ++i) lFrame[i] = PatternByte(lImage, i);
      mFrames.push_back(lFrame);
    }
    return true;
  }
  std::error_code lError;
  std::vector<std::filesystem::path> lFiles;
  for (const auto& lEntry : std::filesystem::directory_iterator(aFolder, lError)) {
    if (lEntry.is_regular_file()) lFiles.push_back(lEntry.path());
  }
  if (lError) {
    aError = "cannot read the folder \"" + aFolder + "\": " + lError.message();
    return false;
  }
  // Directory iteration has no defined order; sorting makes the sending order repeatable.
  std::sort(lFiles.begin(), lFiles.end());
  for (const auto& lPath : lFiles) {
    // When the size cannot be read, file_size returns the largest possible value, so that file is
    // skipped here too.
    if (std::filesystem::file_size(lPath, lError) != aSize) {
      aWarnings.push_back("skipped \"" + lPath.string() + "\": not " + std::to_string(aSize) + " bytes");
      continue;
    }
    UCHAR* lFrame = Allocate(aError);
    if (lFrame == nullptr) return false;
    std::ifstream lFile(lPath, std::ios::binary);
    if (!lFile.read(reinterpret_cast<char*>(lFrame), aSize)) {
      // This buffer is not in mFrames yet, so the destructor would not free it.
      VirtualFree(lFrame, 0, MEM_RELEASE);
      aWarnings.push_back("skipped \"" + lPath.string() + "\": cannot be read");
      continue;
    }
    mFrames.push_back(lFrame);
  }
  if (mFrames.empty()) {
    aError = "no image of " + std::to_string(aSize) + " bytes in \"" + aFolder + "\"";
    return false;
  }
  return true;
}
