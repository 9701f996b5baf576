// The probe that tells which library speaks a camera's protocol.
#include <cstdio>

#include "CamWrapper.h"
#include "PfPicTransport.h"
#include "pfserial.h"

namespace {

constexpr unsigned char PROBE = 0x01;
constexpr int PROBE_WAIT_MS = 20;
constexpr int MV640_CODE = 0x8200;
constexpr int MV1300_CODE = 3;

struct ModelLibrary {
  int mType;
  const char* mFile;
};

// On this platform the libraries are shared objects beside the dispatcher.
constexpr ModelLibrary kLibraries[] = {
    {CW_TYPE_MV1024, "pfcam_mv1024.so"},
    {CW_TYPE_MV640_OLD, "pfcam_mv640.so"},
    {CW_TYPE_MV1300, "pfcam_mv1300.so"},
    {CW_TYPE_MV640, "pfcam_mv640.so"},
};

// EEPROM address 0 of an ASCII camera: its size code, which tells the models apart.
int ReadCameraTypeCode(intptr_t aSerial) {
  const int lCode = PfPicValue(aSerial, PF_PIC_PROBE, "E 00");
  if (lCode < 0) return lCode;
  if (lCode == MV640_CODE) return CW_TYPE_MV640;
  if (lCode == MV1300_CODE) return CW_TYPE_MV1300;
  return CW_TYPE_MV640_OLD;
}

}  // namespace

int CwDetectCameraType(intptr_t aSerial) {
  std::printf("detecting camera type...\n");
  const int lWritten = WriteCom(aSerial, &PROBE, 1);
  if (lWritten < 0) return lWritten;
  unsigned char lAnswer = 0;
  if (ReadComWait(aSerial, &lAnswer, 1, PROBE_WAIT_MS) != 1) return PF_ERR_TIMEOUT;
  if (lAnswer == 0x18 || lAnswer == 0x46) return CW_TYPE_MV1024;
  WriteCom(aSerial, "\r", 1);
  const int lDrained = PfPicDrain(aSerial, PF_PIC_PROBE);
  if (lDrained != PF_OK) return lDrained;
  return ReadCameraTypeCode(aSerial);
}

const char* CwLibraryOf(int aType) {
  for (const ModelLibrary& lLibrary : kLibraries) {
    if (lLibrary.mType == aType) return lLibrary.mFile;
  }
  return nullptr;
}
