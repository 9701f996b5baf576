// SupportSnap's window: asks for a configuration file to add, gathers the report in a worker
// thread and shows the growing text every 200 ms; OK is enabled once the report is complete.
#pragma once

#include <atomic>
#include <memory>
#include <string>

#include "Mfc.h"
#include "TbGate.h"
#include "TbSystemFacts.h"
#include "TbThread.h"

enum : UINT { IDD_REPORT = 102, IDI_SUPPORTSNAP = 128 };
enum : int { IDC_REPORT_VIEW = 1000 };
inline constexpr UINT_PTR kReportTimer = 1;
inline constexpr UINT kReportTimerMs = 200;

class ReportDialog;

class ReportThread : public TbThread {
 public:
  explicit ReportThread(ReportDialog& aDialog) : TbThread(PRIORITY_NORMAL), mDialog(aDialog) {}
  ~ReportThread() override;
  ULONG Function() override;

 private:
  ReportDialog& mDialog;
};

class ReportDialog : public CDialog {
 public:
  ReportDialog(TbSystemFacts& aFacts, CWnd* aParent = nullptr);
  // Waits until the report thread has returned.
  ~ReportDialog() override;

  // A copy of the text gathered so far, taken under the report lock.
  std::string CopyReport();
  bool IsDone() const { return mDone; }
  void Append(const std::string& aText);

  CEdit mView;
  CButton mOk;
  std::string mReport;  // under mLock
  TbGate mLock;
  std::atomic<bool> mDone{false};  // written by the report thread, read by the timer
  CString mConfigPath;
  HICON mIcon;
  std::unique_ptr<ReportThread> mThread;
  TbSystemFacts& mFacts;

 protected:
  void DoDataExchange(CDataExchange* aExchange) override;
  BOOL OnInitDialog() override;
  void OnTimer(UINT_PTR aId);
  DECLARE_MESSAGE_MAP()
};
