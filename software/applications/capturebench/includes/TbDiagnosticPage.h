// The Diagnostic page: measures the image stream of data channel 0 (TbDiagnosticThread.h),
// shows its counters twice a second, saves them as a text report and lists the error types
// and the missed image IDs.
#pragma once

#include <memory>

#include "Mfc.h"
#include "TbDiagnosticThread.h"

class TbDiagnosticPage : public CPropertyPage {
 public:
  TbDiagnosticPage();
  ~TbDiagnosticPage() override;

  static constexpr UINT_PTR kDisplayTimer = 1;
  static constexpr UINT kDisplayPeriod = 500;

  // Buffers for a diagnosis: the image buffer's queue size plus four, more for small images.
  static ULONG BufferCount(ULONG aQueueSize, ULONG aImageSize);

  // Null until the first Start.
  DiagnosticThread* GetThread() const { return mThread.get(); }

 protected:
  void DoDataExchange(CDataExchange* aExchange) override;
  BOOL OnInitDialog() override;
  BOOL OnSetActive() override;
  BOOL OnKillActive() override;
  void OnStartStop();
  void OnSaveReport();
  void OnShowErrorTypes();
  void OnShowMissedIDs();
  void OnTimer(UINT_PTR aId);
  void OnDestroy();
  LRESULT OnShowFirstPage(WPARAM aWParam, LPARAM aLParam);
  DECLARE_MESSAGE_MAP()

 private:
  // Why the page cannot run now; empty when it can.
  const char* Refusal() const;
  void Refuse(const char* aText);

  CButton mStart;
  CButton mSave;
  CButton mShowErrors;
  CButton mShowMissed;
  CString mGood[DiagnosticCounters::COUNT];
  CString mBad[DiagnosticCounters::COUNT];
  CString mErrorTypes;
  CString mMissedIDs;
  std::unique_ptr<DiagnosticThread> mThread;
};
