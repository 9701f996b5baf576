// The sizes a camera starts with: its whole image, the largest size its limits allow, while
// nothing has been read from a camera.
#pragma once

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "TbCameraInterface.h"
#include "TbCameraParameters.h"
#include "TbCameraRegistry.h"
#include "TbGrabber.h"
#include "VidletDeviceDouble.h"

// Each model of aModels made through aRegistry (its plug-in loaded) on a multicast slave, which
// never talks to its camera, so no camera reports a window of its own. aOwnStart: the models
// whose image is smaller than their limits (the rest being an overscan the user asks for), with
// the size X and Y they start with.
inline void ExpectWholeImageAtStart(TbCameraRegistry& aRegistry, const std::vector<std::string>& aModels,
                                    const std::map<std::string, std::pair<LONGLONG, LONGLONG>>& aOwnStart = {}) {
  tbhardware::VidletDeviceDouble lDevice;
  lDevice.SetMulticastSlave(true);
  TbGrabber lGrabber(lDevice, false, 0);
  for (const std::string& lModel : aModels) {
    TbCameraInterface* lMade = nullptr;
    ASSERT_EQ(aRegistry.CreateCamera(TbString(lModel.c_str()), &lMade, &lGrabber), 0u) << lModel;
    const std::unique_ptr<TbCameraInterface> lCamera(lMade);
    for (ULONG lIdentifier : {TB_CAMERA_SIZE_X, TB_CAMERA_SIZE_Y}) {
      LONGLONG lMinimum = 0;
      LONGLONG lMaximum = 0;
      LONGLONG lValue = 0;
      ASSERT_EQ(lCamera->GetParameterRange(lIdentifier, lMinimum, lMaximum), 0u) << lModel;
      ASSERT_EQ(lCamera->GetParameter(lIdentifier, lValue), 0u) << lModel;
      const auto lOwn = aOwnStart.find(lModel);
      const LONGLONG lExpected = lOwn == aOwnStart.end() ? lMaximum
                                 : lIdentifier == TB_CAMERA_SIZE_X ? lOwn->second.first
                                                                   : lOwn->second.second;
      EXPECT_EQ(lValue, lExpected) << lModel << (lIdentifier == TB_CAMERA_SIZE_X ? " size X" : " size Y");
    }
  }
}
