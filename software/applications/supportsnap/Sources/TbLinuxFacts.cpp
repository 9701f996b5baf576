/*
 * Gathers facts about a Linux machine and hands them over in structures shaped after their Windows
 * counterparts. System data comes from libc calls and /proc, network data from running the ip
 * program, and folder and file data from the file system. No state is kept between calls. Most
 * methods return false on failure; GetSystemInfo instead fills in what it can get.
 */
#include "TbLinuxFacts.h"

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <pwd.h>
#include <sched.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/sysinfo.h>
#include <sys/utsname.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fstream>
#include <string>

#include "Win32Clock.h"

extern char** environ;

namespace {

constexpr DWORD kListingLimitMs = 30000;
constexpr ULONG kSearchMs = 1000;
constexpr ULONG kArchitectureAmd64 = 9;
constexpr ULONG kArchitectureIntel = 0;

TbFileTime ToFileTime(std::time_t aSeconds) {
  // The result is in UTC. struct tm counts years from 1900 and months from 0, hence the two
  // corrections.
  std::tm lParts{};
  gmtime_r(&aSeconds, &lParts);
  TbFileTime lTime;
  lTime.mYear = lParts.tm_year + 1900;
  lTime.mMonth = lParts.tm_mon + 1;
  lTime.mDay = lParts.tm_mday;
  lTime.mHour = lParts.tm_hour;
  lTime.mMinute = lParts.tm_min;
  lTime.mSecond = lParts.tm_sec;
  return lTime;
}

// "family" and "model"/"stepping" of the first processor.
void ReadProcessor(ULONG& aLevel, ULONG& aRevision) {
  std::ifstream lInfo("/proc/cpuinfo");
  std::string lLine;
  ULONG lModel = 0;
  ULONG lStepping = 0;
  // Each processor has its own block in the file, and the blank line after the first one ends the
  // loop.
  while (std::getline(lInfo, lLine) && !lLine.empty()) {
    const size_t lColon = lLine.find(':');
    if (lColon == std::string::npos) continue;
    // Drops the tabs and blanks before the colon, so the key is compared whole and "model name"
    // does not pass for "model".
    std::string lKey = lLine.substr(0, lLine.find_last_not_of(" \t", lColon - 1) + 1);
    const ULONG lValue = static_cast<ULONG>(std::strtoul(lLine.c_str() + lColon + 1, nullptr, 10));
    if (lKey == "cpu family") aLevel = lValue;
    if (lKey == "model") lModel = lValue;
    if (lKey == "stepping") lStepping = lValue;
  }
  // Model in the upper bits, stepping in the low byte: model 85 with stepping 7 gives 21767.
  aRevision = (lModel << 8) | (lStepping & 0xFF);
}

}  // namespace

TbSystemInfo TbLinuxFacts::GetSystemInfo() {
  TbSystemInfo lInfo;
  char lHost[256] = {};
  if (gethostname(lHost, sizeof(lHost) - 1) == 0) lInfo.mComputerName = lHost;
  if (const passwd* lUser = getpwuid(geteuid())) lInfo.mUserName = lUser->pw_name;
  GetEnvironment("WINDIR", lInfo.mWindowsDirectory);
  utsname lSystem{};
  if (uname(&lSystem) == 0) {
    std::sscanf(lSystem.release, "%u.%u.%u", &lInfo.mMajorVersion, &lInfo.mMinorVersion, &lInfo.mBuildNumber);
    lInfo.mServicePack = std::string(lSystem.sysname) + " " + lSystem.version;
  }
  struct sysinfo lMemory {};
  if (sysinfo(&lMemory) == 0) {
    const ULONGLONG lUnit = lMemory.mem_unit;
    lInfo.mTotalPhysical = lMemory.totalram * lUnit;
    lInfo.mAvailablePhysical = (lMemory.freeram + lMemory.bufferram) * lUnit;
    lInfo.mTotalPageFile = (lMemory.totalram + lMemory.totalswap) * lUnit;
    lInfo.mAvailablePageFile = (lMemory.freeram + lMemory.bufferram + lMemory.freeswap) * lUnit;
    if (lInfo.mTotalPhysical > 0) {
      // The percentage in use: with 2 of 8 GiB available, 100 - 25 gives 75.
      lInfo.mMemoryLoad = static_cast<ULONG>(100 - lInfo.mAvailablePhysical * 100 / lInfo.mTotalPhysical);
    }
  }
  rlimit lSpace{};
  const ULONGLONG lAddressSpace = sizeof(void*) == 8 ? (1ULL << 47) : (1ULL << 32);
  lInfo.mTotalVirtual = getrlimit(RLIMIT_AS, &lSpace) == 0 && lSpace.rlim_cur != RLIM_INFINITY
                            ? std::min<ULONGLONG>(lSpace.rlim_cur, lAddressSpace)
                            : lAddressSpace;
  std::ifstream lStatus("/proc/self/status");
  std::string lLine;
  while (std::getline(lStatus, lLine)) {
    if (lLine.rfind("VmSize:", 0) == 0) {
      // The number follows the 7 characters of "VmSize:" and is in kB.
      const ULONGLONG lUsed = std::strtoull(lLine.c_str() + 7, nullptr, 10) * 1024;
      lInfo.mAvailableVirtual = lUsed < lInfo.mTotalVirtual ? lInfo.mTotalVirtual - lUsed : 0;
    }
  }
  lInfo.mOemId = sizeof(void*) == 8 ? kArchitectureAmd64 : kArchitectureIntel;
  lInfo.mPageSize = static_cast<ULONG>(sysconf(_SC_PAGESIZE));
  ReadProcessor(lInfo.mProcessorLevel, lInfo.mProcessorRevision);
  lInfo.mProcessorCount = static_cast<ULONG>(sysconf(_SC_NPROCESSORS_ONLN));
  cpu_set_t lSet;
  CPU_ZERO(&lSet);
  if (sched_getaffinity(0, sizeof(lSet), &lSet) == 0) {
    // The mask has 32 bits, so processors from 32 up are left out.
    for (int lCpu = 0; lCpu < 32; ++lCpu) {
      if (CPU_ISSET(lCpu, &lSet)) lInfo.mActiveProcessorMask |= 1u << lCpu;
    }
  }
  return lInfo;
}

bool TbLinuxFacts::GetEnvironment(const char* aName, std::string& aValue) {
  const char* lValue = std::getenv(aName);
  // Linux normally has no WINDIR; the fallback lets paths that start from the Windows directory
  // still be built.
  if (lValue == nullptr && std::strcmp(aName, "WINDIR") == 0) lValue = "/";
  if (lValue == nullptr) return false;
  aValue = lValue;
  return true;
}

bool TbLinuxFacts::ReadNetworkConfiguration(std::string& aText) {
  int lPipe[2];
  // Close-on-exec keeps the two pipe ends out of the ip program; the copies made by dup2 do not
  // inherit the flag and stay open as its output.
  if (pipe2(lPipe, O_CLOEXEC) != 0) return false;
  const pid_t lChild = fork();
  if (lChild < 0) {
    close(lPipe[0]);
    close(lPipe[1]);
    return false;
  }
  if (lChild == 0) {
    // Standard output and error into the pipe, started without a shell.
    dup2(lPipe[1], 1);
    dup2(lPipe[1], 2);
    for (const char* lProgram : {"/usr/sbin/ip", "/sbin/ip", "/usr/bin/ip", "/bin/ip"}) {
      char* const lArguments[] = {const_cast<char*>("ip"), const_cast<char*>("address"), const_cast<char*>("show"),
                                  nullptr};
      execve(lProgram, lArguments, environ);
    }
    // Leaves without the parent's exit handlers or a second flush of its buffered output; 127
    // tells the parent that no program could be started.
    _exit(127);
  }
  // While the parent held a write end open, read would never report the end of the output.
  close(lPipe[1]);
  const tbplatform::Nanoseconds lDeadline = tbplatform::Clock::DeadlineAfterMs(kListingLimitMs);
  std::string lOutput;
  for (;;) {
    const tbplatform::Nanoseconds lLeft = lDeadline - tbplatform::Clock::Now();
    if (lLeft <= 0) break;
    pollfd lPoll = {lPipe[0], POLLIN, 0};
    // Rounded up by 1 ms so that a short rest does not become a zero timeout, and waits one second
    // at most before the deadline is checked again.
    if (poll(&lPoll, 1, static_cast<int>(std::min<tbplatform::Nanoseconds>(lLeft / tbplatform::kMillisecond + 1, 1000))) < 0) break;
    if ((lPoll.revents & (POLLIN | POLLHUP)) == 0) continue;
    char lPiece[4096];
    const ssize_t lCount = read(lPipe[0], lPiece, sizeof(lPiece));
    if (lCount <= 0) break;
    lOutput.append(lPiece, static_cast<size_t>(lCount));
  }
  close(lPipe[0]);
  int lStatus = 0;
  // Zero means the child is still running, after the deadline for instance; killing it first keeps
  // the second waitpid from waiting on it indefinitely.
  if (waitpid(lChild, &lStatus, WNOHANG) == 0) {
    kill(lChild, SIGKILL);
    waitpid(lChild, &lStatus, 0);
  }
  if (WIFEXITED(lStatus) && WEXITSTATUS(lStatus) == 127 && lOutput.empty()) return false;
  aText = lOutput;
  return true;
}

bool TbLinuxFacts::ListFolder(const std::string& aFolder, std::vector<TbFolderEntry>& aEntries) {
  DIR* lFolder = opendir(aFolder.c_str());
  if (lFolder == nullptr) return false;
  aEntries.clear();
  while (dirent* lEntry = readdir(lFolder)) {
    const std::string lName = lEntry->d_name;
    if (lName == "." || lName == "..") continue;
    const std::string lPath = aFolder + "/" + lName;
    struct statx lFile {};
    // Flags 0 follow symbolic links, so a link whose target is gone is skipped here.
    if (statx(AT_FDCWD, lPath.c_str(), 0, STATX_BASIC_STATS | STATX_BTIME, &lFile) != 0) continue;
    TbFolderEntry lItem;
    lItem.mName = lName;
    lItem.mFolder = S_ISDIR(lFile.stx_mode);
    lItem.mProgram = S_ISREG(lFile.stx_mode) && (lFile.stx_mode & 0111) != 0;
    // Not all file systems record a creation time; the time of the last status change stands in
    // for it.
    const bool lBorn = (lFile.stx_mask & STATX_BTIME) != 0;
    lItem.mCreated = ToFileTime(lBorn ? lFile.stx_btime.tv_sec : lFile.stx_ctime.tv_sec);
    lItem.mModified = ToFileTime(lFile.stx_mtime.tv_sec);
    lItem.mAccessed = ToFileTime(lFile.stx_atime.tv_sec);
    aEntries.push_back(lItem);
  }
  closedir(lFolder);
  std::sort(aEntries.begin(), aEntries.end(),
            [](const TbFolderEntry& aLeft, const TbFolderEntry& aRight) { return aLeft.mName < aRight.mName; });
  return true;
}

bool TbLinuxFacts::GetFileVersion(const std::string& aPath, std::string& aVersion) {
  const size_t lSlash = aPath.find_last_of('/');
  const std::string lName = lSlash == std::string::npos ? aPath : aPath.substr(lSlash + 1);
  // In libfoo.so.1.2 the match is at 6, so the version starts at 10 and is "1.2"; a name that ends
  // in .so has none.
  const size_t lAt = lName.find(".so.");
  if (lAt == std::string::npos || lAt + 4 >= lName.size()) return false;
  aVersion = lName.substr(lAt + 4);
  return true;
}

bool TbLinuxFacts::ReadFile(const std::string& aPath, std::string& aContent) {
  std::FILE* lFile = std::fopen(aPath.c_str(), "rb");
  if (lFile == nullptr) return false;
  aContent.clear();
  char lPiece[4096];
  size_t lCount;
  while ((lCount = std::fread(lPiece, 1, sizeof(lPiece), lFile)) > 0) aContent.append(lPiece, lCount);
  std::fclose(lFile);
  return true;
}

void TbLinuxFacts::FindDevices(TbDeviceFinder::DeviceList& aList) {
  TbDeviceFinder lFinder;
  bool lFlush = true;
  for (ULONG lMode : {TbDeviceFinder::MODE_DRV, TbDeviceFinder::MODE_UDP, TbDeviceFinder::MODE_FILTER}) {
    lFinder.Find(lMode, aList, kSearchMs, lFlush, nullptr, nullptr);
    lFlush = false;
  }
}
