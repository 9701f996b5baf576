// One decoder channel of an SAA camera: the camera's named decoder settings as parameters of the
// grabber's decoder extensions of that channel (block base + channel), the decoder status, the
// mask of inputs for automatic input switching, and the writing of every block of the channel
// after a reset. The SAA 7113 and SAA 7115 differ only in the rows of their key tables.
#pragma once

#include <map>
#include <utility>
#include <vector>

#include "TbCamVideoDecoderInputList.h"
#include "TbErrorInterface.h"
#include "TbString.h"
#include "Win32Types.h"

class TbGrabber;

class TbVideoSettingsSAA : public TbErrorInterface {
 public:
  struct ParameterInfo {
    ULONG mExtensionID;  // block base; the channel is added
    ULONG mParameterID;
  };
  static constexpr ULONG BLOCK_SOURCE = 0x10;
  static constexpr ULONG BLOCK_STATUS = 0x70;
  static constexpr ULONG PARAMETER_MASK = 11;
  static constexpr ULONG NO_PARAMETER = 0xFFFFFFFF;

  ~TbVideoSettingsSAA() override;

  // 25 "Parameter does not exist" for a key outside the table; the extension's error copied.
  ULONG SetParameter(const TbString& aKey, LONGLONG aValue);
  ULONG GetParameter(const TbString& aKey, LONGLONG& aValue) const;
  bool HasKey(const TbString& aKey) const { return mKeys.count(aKey) != 0; }
  // The eight status values; 25 (nothing recorded) without the status block.
  ULONG GetStatus(UCHAR aValues[8]) const;
  // Inputs outside the input list are refused with 18; a failed mask read is returned.
  ULONG AddAutoSwitchInput(UCHAR aInput);
  ULONG RemoveAutoSwitchInput(UCHAR aInput);
  ULONG ClearAutoSwitchInputs(UCHAR aUnused);
  ULONG IsAutoSwitchInput(UCHAR aInput, bool& aAnswer) const;
  // Every present block of the channel to the device, 0x10 to 0x70; the first failure ends it.
  ULONG SaveExtensions();
  UCHAR GetAddress() const { return mAddress; }
  const TbCamVideoDecoderInputList& GetInputs() const { return mInputs; }
  USHORT GetChannel() const { return mChannel; }

 protected:
  TbVideoSettingsSAA(USHORT aChannel, UCHAR aAddress, TbGrabber& aGrabber, const TbCamVideoDecoderInputList& aInputs);
  void AddKey(const char* aKey, ULONG aBlock, ULONG aParameter);

 private:
  ULONG ChangeMask(UCHAR aInput, bool aSet);

  USHORT mChannel;
  TbGrabber& mGrabber;
  UCHAR mAddress;
  const TbCamVideoDecoderInputList& mInputs;
  std::map<TbString, ParameterInfo> mKeys;
};

class TbVideoSettingsSAA7113 : public TbVideoSettingsSAA {
 public:
  TbVideoSettingsSAA7113(USHORT aChannel, UCHAR aAddress, TbGrabber& aGrabber, const TbCamVideoDecoderInputList& aInputs);
};

class TbVideoSettingsSAA7115 : public TbVideoSettingsSAA {
 public:
  TbVideoSettingsSAA7115(USHORT aChannel, UCHAR aAddress, TbGrabber& aGrabber, const TbCamVideoDecoderInputList& aInputs);
};

// The setting names the camera enters in its repository, with their types, in order.
std::vector<std::pair<const char*, ULONG>> SAAParameterKeys(bool aSAA7115);
