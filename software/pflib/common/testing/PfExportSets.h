// The export sets of the camera libraries: the names all four share, those of the libraries
// with DACs and settings, those the dispatcher shares with pfcam_mv1024, and pfcam_mv1024's own.
#pragma once

#include <set>
#include <string>

// Four string sets with no name in common, so a library's expected exports can be formed as the
// union of those that apply to it. Being std::set they are sorted and free of duplicates, and two
// of them compare equal whatever order the names were found in. As inline variables they are one
// object each across all the sources that include the header.
inline const std::set<std::string> kCommon = {
    "getPropertyList", "pfCalcReadoutDelay", "pfCloseCamera", "pfEepromWriteEnable", "pfGetCopyright",
    "pfGetErrorString", "pfGetFirstProperty", "pfGetJiffy", "pfGetNextProperty", "pfGetProperty", "pfGetVersion",
    "pfGetVersionMajorMinor", "pfInitCom", "pfOpenCamera", "pfPortList", "pfReadBitMode", "pfReadCFR", "pfReadCLKSrc",
    "pfReadEeprom", "pfReadExposureTime", "pfReadFrameTime", "pfReadGain", "pfReadLinLog", "pfReadLinLog2", "pfReadReg",
    "pfReadSkim", "pfReadSync", "pfReadWOI", "pfResetCamera", "pfSelectLUT", "pfSetBitMode", "pfSetCFR", "pfSetCLKSrc",
    "pfSetExposureTime", "pfSetFeedback", "pfSetFrameTime", "pfSetGain", "pfSetLinLog", "pfSetLinLog2", "pfSetProperty",
    "pfSetSkim", "pfSetSync", "pfSetWOI", "pfWriteEeprom", "pfWriteReg"};
// Kept apart from kCommon because not all four libraries have them.
inline const std::set<std::string> kWithDac = {"pfReadDACDefaults", "pfSaveConfig", "pfSetDAC"};
inline const std::set<std::string> kWithWrapper = {
    "pfCloseCom", "pfReadADCResolution", "pfReadFlipImage", "pfReadLUT", "pfReadLVDSClkInv", "pfReadLinePause",
    "pfReadROI", "pfReadWindowMask", "pfRestoreDefault", "pfSetADCResolution", "pfSetFlipImage", "pfSetLUT",
    "pfSetLVDSClkInv", "pfSetLinePause", "pfSetROI", "pfSetWindowMask", "pfWriteLUT"};
// A name moved here from another set must leave that set, or the sets overlap.
inline const std::set<std::string> kOwn = {"pfOpenCameraRaw", "pfReadFlag", "pfSetEepromWDisable", "pfSetEepromWEnable",
                                    "pfSetFlag", "pfSetLinLog2Ex"};
