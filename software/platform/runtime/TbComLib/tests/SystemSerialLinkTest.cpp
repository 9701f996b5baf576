// The device's serial port linked to the PC: a pseudo-terminal that a serial terminal program
// (socat here) opens to talk to the camera model on the device's port 1.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>

#include "LoopbackAddress.h"
#include "TbConfig.h"
#include "TbDevice.h"
#include "TbErrorInfo.h"
#include "TbResultCodes.h"
#include "VidletJAICVA33CLModel.h"
#include "VidletUnit.h"
#include "Win32Clock.h"

namespace {

// Far beyond what an answer takes; reached only when the link is broken.
constexpr int kPatienceMs = 60000;

// GetErrorInfo fills a caller-owned structure, so a failed assertion can print the text as a plain
// string.
std::string ErrorText(const TbErrorInterface& aObject) {
  TbErrorInfo lInfo;
  aObject.GetErrorInfo(&lInfo);
  return lInfo.mMessage;
}

// socat between its standard input and output and the terminal.
class Terminal {
 public:
  // Starts socat with one pipe for each direction. When a pipe or the fork fails, mPid stays at or
  // becomes -1, and IsRunning reports false.
  explicit Terminal(const std::string& aPath) {
    int lIn[2];
    int lOut[2];
    if (::pipe(lIn) != 0 || ::pipe(lOut) != 0) return;
    mPid = ::fork();
    // The child puts the pipe ends in place of its standard input and output before it becomes
    // socat. execlp returns just on failure, and _exit then leaves without running the test
    // program's own exit handlers in the copy.
    if (mPid == 0) {
      ::dup2(lIn[0], 0);
      ::dup2(lOut[1], 1);
      ::close(lIn[1]);
      ::close(lOut[0]);
      // raw keeps the terminal from translating "\r\n", and echo=0 keeps it from sending the
      // camera's answers back to the camera as input.
      const std::string lAddress = aPath + ",raw,echo=0";
      ::execlp("socat", "socat", "-", lAddress.c_str(), static_cast<char*>(nullptr));
      ::_exit(127);
    }
    ::close(lIn[0]);
    ::close(lOut[1]);
    // With the child's ends closed here, a read of mFromSocat meets end of file once socat is
    // gone, which ends ReadUntil early.
    mToSocat = lIn[1];
    mFromSocat = lOut[0];
  }
  ~Terminal() {
    if (mToSocat >= 0) ::close(mToSocat);
    // The guard matters: kill with a pid of -1 would signal every process this user may signal.
    // waitpid reaps the child, so socat has left the terminal before the test goes on.
    if (mPid > 0) {
      ::kill(mPid, SIGTERM);
      ::waitpid(mPid, nullptr, 0);
    }
    if (mFromSocat >= 0) ::close(mFromSocat);
  }
  // Tells that the pipes and the fork worked, not that socat was found. A failed exec shows up as
  // an empty text from ReadUntil.
  bool IsRunning() const { return mPid > 0 && mToSocat >= 0; }
  void Type(const std::string& aText) {
    ASSERT_EQ(::write(mToSocat, aText.data(), aText.size()), static_cast<ssize_t>(aText.size()));
  }
  // What arrives until aEnd has been read.
  std::string ReadUntil(const std::string& aEnd) {
    std::string lText;
    // The whole text is searched after each read, so an end that arrives split, "\r" and then
    // "\n", is still found. On time-out, error or end of file the caller gets what came so far,
    // and its comparison shows it.
    while (lText.find(aEnd) == std::string::npos) {
      pollfd lWait{mFromSocat, POLLIN, 0};
      if (::poll(&lWait, 1, kPatienceMs) <= 0) break;
      char lBuffer[256];
      const ssize_t lCount = ::read(mFromSocat, lBuffer, sizeof lBuffer);
      if (lCount <= 0) break;
      lText.append(lBuffer, static_cast<size_t>(lCount));
    }
    return lText;
  }

 private:
  pid_t mPid = -1;
  int mToSocat = -1;
  int mFromSocat = -1;
};

class SystemSerialLinkTest : public ::testing::Test {
 protected:
  // The unit has to be connected with the camera attached to port 1 before the device connects to
  // its address.
  void SetUp() override {
    tbhardware::VidletSettings lSettings;
    lSettings.mAddress = TestAddress(34);
    lSettings.mListenSetIP = false;
    lSettings.mModuleID = 1;
    mUnit = std::make_unique<tbhardware::VidletUnit>(lSettings);
    mUnit->GetSerialBridge().SetPeer(1, &mCamera);
    ASSERT_EQ(mUnit->Connect(0u), 0u);
    mConfig.AddDevice();
    mConfig.SetAddress(Bracketed(lSettings.mAddress).c_str());
    mConfig.SetAccessMode(TbConfig::MODE_UDP);
    mConfig.SetAnswerTimeout(1000);
    mConfig.SetCommandRetryCount(3);
    ASSERT_EQ(mDevice.Connect(mConfig, TbDevice::FLAG_COMMAND_ONLY), 0u) << ErrorText(mDevice);
  }
  void TearDown() override {
    mDevice.Disconnect();
    mUnit->Disconnect();
  }

  // Members are destroyed in reverse order: the real clock outlasts all the others, and mCamera
  // outlasts mUnit, whose serial bridge was given a pointer to it.
  tbplatform::VirtualClockScope mClock{tbplatform::ClockMode::Real};
  tbhardware::VidletJAICVA33CLModel mCamera;
  std::unique_ptr<tbhardware::VidletUnit> mUnit;
  TbConfig mConfig;
  TbDevice mDevice;
};

TEST_F(SystemSerialLinkTest, ATerminalProgramTalksToTheCameraThroughThePseudoTerminal) {
  EXPECT_TRUE(mDevice.GetSystemSerialPortPath().empty());
  ASSERT_EQ(mDevice.EnableSystemSerialPort(1, 3, "8N1-9600"), 0u) << ErrorText(mDevice);
  EXPECT_TRUE(mDevice.IsSystemSerialPortEnabled());
  const std::string lPath = mDevice.GetSystemSerialPortPath().c_str_ascii();
  // rfind with position 0 can match at the start alone, so this checks the prefix.
  ASSERT_EQ(lPath.rfind("/dev/pts/", 0), 0u) << lPath;
  // The port belongs to the link now.
  EXPECT_EQ(mDevice.SendCommand(1, "MD?\r\n", 5, 0), TB_RESULT_STATE_ERROR);
  {
    Terminal lTerminal(lPath);
    ASSERT_TRUE(lTerminal.IsRunning());
    lTerminal.Type("GA=5\r\n");
    // The comparison is exact: an echoed command would put "GA=5" before the answer and fail it.
    EXPECT_EQ(lTerminal.ReadUntil("\r\n"), "COMPLETE\r\n");
    lTerminal.Type("MD?\r\n");
    EXPECT_EQ(lTerminal.ReadUntil("\r\n"), "MD=CV-A33CL\r\n");
  }
  // Asks the model itself, so the command has taken effect and was not merely answered.
  EXPECT_EQ(mCamera.Value("GA"), 5);

  ASSERT_EQ(mDevice.DisableSystemSerialPort(), 0u);
  EXPECT_FALSE(mDevice.IsSystemSerialPortEnabled());
  EXPECT_TRUE(mDevice.GetSystemSerialPortPath().empty());
  struct stat lInfo{};
  EXPECT_NE(::stat(lPath.c_str(), &lInfo), 0) << "the terminal is gone";
  // The program's own commands reach the camera again.
  EXPECT_EQ(mDevice.SendCommand(1, "GA?\r\n", 5, 0), 0u) << ErrorText(mDevice);
}

TEST_F(SystemSerialLinkTest, BadLinksAreRefusedAndADisconnectEndsARunningLink) {
  EXPECT_NE(mDevice.EnableSystemSerialPort(2, 1, "8N1-9600"), 0u) << "only port 1 links";
  // For the second argument 0 and 17 are refused, while 1 and 3 are accepted elsewhere in these
  // tests.
  EXPECT_EQ(mDevice.EnableSystemSerialPort(1, 0, "8N1-9600"), TB_RESULT_INVALID_ARGUMENT);
  EXPECT_EQ(mDevice.EnableSystemSerialPort(1, 17, "8N1-9600"), TB_RESULT_INVALID_ARGUMENT);
  EXPECT_EQ(mDevice.EnableSystemSerialPort(1, 1, "fast"), TB_RESULT_INVALID_ARGUMENT);
  EXPECT_FALSE(mDevice.IsSystemSerialPortEnabled());

  ASSERT_EQ(mDevice.EnableSystemSerialPort(1, 1, "8N1-9600"), 0u) << ErrorText(mDevice);
  // A second link on the same port is refused while the first runs.
  EXPECT_EQ(mDevice.EnableSystemSerialPort(1, 2, "8N1-9600"), TB_RESULT_STATE_ERROR);
  // The path is copied now because the getter returns an empty one once the link has ended.
  const std::string lPath = mDevice.GetSystemSerialPortPath().c_str_ascii();
  // The link is still enabled here, so Disconnect has to end it. TearDown then disconnects a
  // second time.
  ASSERT_EQ(mDevice.Disconnect(), 0u);
  EXPECT_FALSE(mDevice.IsSystemSerialPortEnabled());
  struct stat lInfo{};
  EXPECT_NE(::stat(lPath.c_str(), &lInfo), 0);
}

}  // namespace
