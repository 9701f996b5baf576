// The performance monitor component: a view of a monitor its owner (a display or a grabber)
// keeps, or one handed to it to own.
#pragma once

#include "TbComCompInterfaces.h"
#include "TbPerfMonitor.h"
#include "wrapper.h"

class PerfMonitor : public TbComponent<ITbPerfMonitor>, public Wrapper<TbPerfMonitor> {
 public:
  static tbcom::Module& Module();

  HRESULT FinalConstruct();
  void FinalRelease();
  HRESULT SetError(ULONG aCode, const char* aText) override;
  HRESULT SetError(ULONG aCode) override;

  HRESULT SetPrivateHandle(LONG aHandle, LONG aDelete) override { return SetHandle(aHandle, aDelete); }
  HRESULT get_AverageFrameRate(DOUBLE* aValue) override;
  HRESULT get_FrameRate(DOUBLE* aValue) override;
  HRESULT get_RunningTime(DOUBLE* aValue) override;
  HRESULT get_ImageCount(LONG* aValue) override;
  HRESULT put_ImageCount(LONG aValue) override;
  HRESULT get_BadImageCount(LONG* aValue) override;
  HRESULT put_BadImageCount(LONG aValue) override;
  HRESULT Reset() override;
  HRESULT StartContinuous() override;
  HRESULT StopContinuous() override;
  HRESULT get_Running(LONG* aValue) override;
  HRESULT AddImage(LONG aOK) override;

 protected:
  ~PerfMonitor() override = default;

 private:
  // The held monitor; NULL with 28 "Object is not initialized" recorded.
  TbPerfMonitor* Monitor();
};
