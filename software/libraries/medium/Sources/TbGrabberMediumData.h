// What a TbGrabberMedium keeps behind its interface.
#pragma once

#include <mutex>

#include "MediumWorkerThread.h"
#include "TbGrabber.h"
#include "Win32Types.h"

class TbGrabberMedium;

struct TbGrabberMediumData {
  explicit TbGrabberMediumData(TbGrabberMedium& aGrabber);
  ~TbGrabberMediumData();
  TbGrabberMediumData(const TbGrabberMediumData&) = delete;
  TbGrabberMediumData& operator=(const TbGrabberMediumData&) = delete;
  void StartWorker();

  TbGrabber mGrabbers[2]{TbGrabber(true, 0), TbGrabber(true, 0)};
  bool mConnectedAsTwoBase = false;
  // Grab puts the low four bits into the sync slot of both halves; the wrap from 255 to 0
  // continues the slots from 15 to 0.
  UCHAR mGrabCounter = 0;
  // Declared after mGrabbers, so it is destroyed before them.
  MediumWorkerThread mWorker;
  std::once_flag mWorkerStart;
  TbGrabberMedium& mGrabber;
};
