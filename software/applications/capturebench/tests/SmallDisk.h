// A small tmpfs mounted for one test, so that a save can run out of room for real. Mounting
// needs root; without it the test is skipped with a message. The disk is unmounted when the
// object goes.
#pragma once

#include <sys/mount.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include <gtest/gtest.h>

class TbSmallDisk {
 public:
  // aFolder is created and aBytes (whole pages) mounted on it.
  TbSmallDisk(const std::string& aFolder, size_t aBytes) : mFolder(aFolder) {
    std::filesystem::create_directories(mFolder);
    const std::string lOptions = "size=" + std::to_string(aBytes);
    if (::mount("tmpfs", mFolder.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, lOptions.c_str()) != 0) {
      mError = std::strerror(errno);
      return;
    }
    mMounted = true;
  }
  ~TbSmallDisk() {
    if (mMounted) ::umount2(mFolder.c_str(), MNT_DETACH);
  }
  TbSmallDisk(const TbSmallDisk&) = delete;
  TbSmallDisk& operator=(const TbSmallDisk&) = delete;

  bool IsMounted() const { return mMounted; }
  // Why the mount failed.
  const std::string& Error() const { return mError; }
  const std::string& Folder() const { return mFolder; }
  // Takes aBytes of the disk with a file of their own.
  void Fill(size_t aBytes) const {
    std::ofstream lFile(mFolder + "/filler", std::ios::binary);
    const std::string lBlock(aBytes, 'x');
    lFile.write(lBlock.data(), static_cast<std::streamsize>(lBlock.size()));
  }

 private:
  std::string mFolder;
  std::string mError;
  bool mMounted = false;
};

// Skips the test when the small disk could not be mounted.
#define TB_NEED_SMALL_DISK(aDisk)                                                                      \
  if (!(aDisk).IsMounted()) {                                                                          \
    GTEST_SKIP() << "a small tmpfs is needed (run as root to mount one): " << (aDisk).Error();         \
  }
