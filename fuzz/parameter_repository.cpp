// Drives a parameter repository with an operation sequence decoded from the input: adds of
// every type, enumeration texts, ranges, typed writes and reads by index, name and identifier,
// removals, and hooks that refuse, throw, write, add or remove while a notification runs.
// After every step the repository's rules must hold; a broken one traps.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string>

#include "TbParameterRepository.h"

namespace {

constexpr ULONG kMaxParameters = 48;
constexpr int kMaxSteps = 200;

void Check(bool aCondition) {
  if (!aCondition) __builtin_trap();
}

class Bytes {
 public:
  Bytes(const std::uint8_t* aData, std::size_t aSize) : mData(aData), mSize(aSize) {}

  bool Empty() const { return mPosition >= mSize; }
  std::uint8_t Byte() { return mPosition < mSize ? mData[mPosition++] : 0; }

  template <typename T>
  T Raw() {
    unsigned char lBytes[sizeof(T)];
    for (unsigned char& lByte : lBytes) lByte = Byte();
    T lValue;
    std::memcpy(&lValue, lBytes, sizeof(T));
    return lValue;
  }

  LONGLONG Integer() {
    static const LONGLONG kEdges[] = {std::numeric_limits<LONGLONG>::min(),
                                      std::numeric_limits<LONGLONG>::max(),
                                      0,
                                      1,
                                      -1,
                                      100,
                                      255,
                                      256,
                                      300,
                                      0xFFFFFFFFLL};
    switch (Byte() % 4) {
      case 0:
        return static_cast<signed char>(Byte());
      case 1:
        return Raw<LONGLONG>();
      case 2:
        return kEdges[Byte() % (sizeof(kEdges) / sizeof(kEdges[0]))];
      default:
        return Raw<LONG>();
    }
  }

  double Real() {
    static const double kEdges[] = {std::numeric_limits<double>::max(),
                                    -std::numeric_limits<double>::max(),
                                    std::numeric_limits<float>::max(),
                                    1e39,
                                    0.0,
                                    1.0,
                                    std::numeric_limits<double>::infinity(),
                                    std::numeric_limits<double>::quiet_NaN()};
    switch (Byte() % 3) {
      case 0:
        return static_cast<signed char>(Byte()) / 4.0;
      case 1:
        return Raw<double>();
      default:
        return kEdges[Byte() % (sizeof(kEdges) / sizeof(kEdges[0]))];
    }
  }

  // Any bytes, NUL included.
  TbString Text() {
    UINT lLength = Byte() % 12;
    std::string lText;
    for (UINT lIndex = 0; lIndex < lLength && !Empty(); ++lIndex) {
      lText += static_cast<char>(Byte());
    }
    return TbString(lText.data(), static_cast<UINT>(lText.size()));
  }

 private:
  const std::uint8_t* mData;
  std::size_t mSize;
  std::size_t mPosition = 0;
};

// What a hook or the callback does when it runs.
enum class Action { Accept, Refuse, ThrowRecord, ThrowOther, WriteOther, Remove, Add, Count };

class FuzzRepository : public TbParameterRepository {
 public:
  explicit FuzzRepository(Bytes& aBytes)
      : TbParameterRepository("fuzz", 0xFFFFFFFFu), mBytes(aBytes) {}

  using TbParameterRepository::AddEnumParameterValue;
  using TbParameterRepository::AddEnumParameterValueByIndex;
  using TbParameterRepository::AddParameter;
  using TbParameterRepository::GetData;
  using TbParameterRepository::RemoveParameter;
  using TbParameterRepository::RemoveParameterByIndex;
  using TbParameterRepository::ReplaceEnumParameterValue;
  using TbParameterRepository::ReplaceEnumParameterValueByIndex;
  using TbParameterRepository::SetAttributesByIndex;
  using TbParameterRepository::SetParameterRange;
  using TbParameterRepository::SetParameterRangeByIndex;

  Action mActions[3] = {Action::Accept, Action::Accept, Action::Accept};

  ULONG Act(Action aAction) {
    switch (aAction) {
      case Action::Refuse:
        return SetErrorInfo("refused", 12, __FILE__, __LINE__, 0);
      case Action::ThrowRecord:
        throw TbErrorInfo("thrown", 19, __FILE__, __LINE__, 0);
      case Action::ThrowOther:
        throw 7;
      case Action::WriteOther: {
        ULONG lIndex = mBytes.Byte() % (GetParameterCount() + 1);
        return SetParameterByIndex(lIndex, mBytes.Integer(), false);
      }
      case Action::Remove:
        return RemoveParameterByIndex(mBytes.Byte() % (GetParameterCount() + 1));
      case Action::Add: {
        if (GetParameterCount() >= kMaxParameters) return TB_RESULT_OK;
        TbString lName = mBytes.Text();
        return AddParameter(lName, mBytes.Byte() % 14, DEFAULT_AUTOMATIC_ID, "");
      }
      default:
        return TB_RESULT_OK;
    }
  }

 protected:
  ULONG OnParameterSet(ULONG, ULONG, const TbString&, bool, const TbString&, LONGLONG,
                       double) override {
    return Act(mActions[TB_CALLBACK_SET]);
  }
  ULONG OnParameterGet(ULONG, ULONG, const TbString&) override {
    return Act(mActions[TB_CALLBACK_GET]);
  }
  ULONG OnParameterChanged(ULONG, ULONG, const TbString&, const TbString&, LONGLONG,
                           double) override {
    return Act(mActions[TB_CALLBACK_CHANGED]);
  }

 private:
  Bytes& mBytes;
};

// The user callback does what the hook of its slot does.
ULONG UserCallback(ULONG aCallbackId, ULONG, ULONG, const char* aName, void* aContext, INT,
                   const char* aText, LONGLONG, double) {
  Check(aName != nullptr && aText != nullptr && aCallbackId < 3 && aContext != nullptr);
  auto* lRepository = static_cast<FuzzRepository*>(aContext);
  return lRepository->Act(lRepository->mActions[aCallbackId]);
}

// The rules of the repository's data.
void CheckRules(const FuzzRepository& aRepository) {
  const TbParameterRepositoryData& lData = aRepository.GetData();
  Check(!lData.mNotifying);
  Check(lData.mEntries.size() == aRepository.GetParameterCount());
  Check(lData.mNameMap.size() == lData.mEntries.size());
  Check(lData.mIdentifierMap.size() == lData.mEntries.size());
  for (ULONG lIndex = 0; lIndex < lData.mEntries.size(); ++lIndex) {
    const TbParameterEntry& lEntry = *lData.mEntries[lIndex];
    Check(lEntry.mIndex == lIndex);
    Check(!lEntry.mName.empty());
    Check(lEntry.mType <= TB_PARAMETER_FLOAT);
    auto lName = lData.mNameMap.find(lEntry.mName);
    Check(lName != lData.mNameMap.end() && lName->second == lIndex);
    auto lIdentifier = lData.mIdentifierMap.find(lEntry.mIdentifier);
    Check(lIdentifier != lData.mIdentifierMap.end() && lIdentifier->second == lIndex);
  }
}

// A parameter to address: by index, name or identifier, mostly existing ones.
struct Key {
  int mKind;  // 0 index, 1 name, 2 identifier
  ULONG mIndex;
  TbString mName;
  ULONG mIdentifier;
};

Key PickKey(Bytes& aBytes, const FuzzRepository& aRepository) {
  Key lKey{aBytes.Byte() % 3, 0, TbString(), 0};
  ULONG lCount = aRepository.GetParameterCount();
  bool lExisting = lCount != 0 && aBytes.Byte() % 8 != 0;
  lKey.mIndex = lExisting ? aBytes.Byte() % lCount : aBytes.Byte();
  if (lExisting) {
    lKey.mName = aRepository.GetParameterNameByIndex(lKey.mIndex);
    lKey.mIdentifier = aRepository.GetIdentifier(lKey.mIndex);
  } else {
    lKey.mName = aBytes.Text();
    lKey.mIdentifier = aBytes.Raw<ULONG>();
  }
  return lKey;
}

ULONG IdentifierOf(const Key& aKey, const FuzzRepository& aRepository) {
  switch (aKey.mKind) {
    case 0:
      return aKey.mIndex < aRepository.GetParameterCount()
                 ? aRepository.GetIdentifier(aKey.mIndex)
                 : TbParameterRepository::DEFAULT_NOT_FOUND;
    case 1:
      return aRepository.GetIdentifier(aKey.mName);
    default:
      return aKey.mIdentifier;
  }
}

// Calls the by-index, by-name or by-identifier form of the same operation.
template <typename Call>
ULONG ByKey(const Key& aKey, Call aCall) {
  switch (aKey.mKind) {
    case 0:
      return aCall(aKey.mIndex, true);
    case 1:
      return aCall(aKey.mName, false);
    default:
      return aCall(aKey.mIdentifier, false);
  }
}

// One typed write; tells which value path it took (0 integer, 1 real, 2 text).
ULONG Write(FuzzRepository& aRepository, Bytes& aBytes, const Key& aKey, bool aNotifyOnly,
            int& aPath) {
  int lForm = aBytes.Byte() % 14;
  aPath = lForm == 1 || lForm == 10 ? 1 : lForm >= 11 ? 2 : 0;
  LONGLONG lInteger = aBytes.Integer();
  double lReal = aBytes.Real();
  TbString lText = aBytes.Text();
  return ByKey(aKey, [&](auto aWhere, bool aByIndex) -> ULONG {
    auto lSet = [&](auto aValue) {
      return aByIndex ? aRepository.SetParameterByIndex(aKey.mIndex, aValue, aNotifyOnly)
                      : aRepository.SetParameter(aWhere, aValue, aNotifyOnly);
    };
    switch (lForm) {
      case 0:
        return lSet(lInteger != 0);
      case 1:
        return lSet(static_cast<float>(std::fmod(lReal, 1e30)));
      case 2:
        return lSet(static_cast<ULONG>(lInteger));
      case 3:
        return lSet(static_cast<LONG>(lInteger));
      case 4:
        return lSet(static_cast<USHORT>(lInteger));
      case 5:
        return lSet(static_cast<SHORT>(lInteger));
      case 6:
        return lSet(static_cast<UCHAR>(lInteger));
      case 7:
        return lSet(static_cast<char>(lInteger));
      case 8:
      case 9:
        return lSet(lInteger);
      case 10:
        return lSet(lReal);
      case 11:
      case 12:
        return lSet(lText);
      default:
        return lSet(lText.c_str_ascii());
    }
  });
}

void Read(const FuzzRepository& aRepository, Bytes& aBytes, const Key& aKey) {
  int lForm = aBytes.Byte() % 12;
  ByKey(aKey, [&](auto aWhere, bool aByIndex) -> ULONG {
    auto lGet = [&](auto& aValue) {
      return aByIndex ? aRepository.GetParameterByIndex(aKey.mIndex, aValue)
                      : aRepository.GetParameter(aWhere, aValue);
    };
    float lFloat = 0;
    ULONG lUnsigned = 0;
    LONG lSigned = 0;
    USHORT lUshort = 0;
    SHORT lShort = 0;
    UCHAR lUchar = 0;
    char lChar = 0;
    double lDouble = 0;
    LONGLONG lWide = 0;
    TbString lText;
    bool lBool = false;
    switch (lForm) {
      case 0:
        return lGet(lFloat);
      case 1:
        return lGet(lUnsigned);
      case 2:
        return lGet(lSigned);
      case 3:
        return lGet(lUshort);
      case 4:
        return lGet(lShort);
      case 5:
        return lGet(lUchar);
      case 6:
        return lGet(lChar);
      case 7:
        return lGet(lDouble);
      case 8:
        return lGet(lWide);
      case 9:
        return lGet(lText);
      default:
        return lGet(lBool);
    }
  });
}

// After a successful stored write, the value lies in its range.
void CheckWritten(const FuzzRepository& aRepository, ULONG aIdentifier, int aPath) {
  const TbParameterRepositoryData& lData = aRepository.GetData();
  auto lFound = lData.mIdentifierMap.find(aIdentifier);
  if (lFound == lData.mIdentifierMap.end()) return;
  const TbParameterEntry& lEntry = *lData.mEntries[lFound->second];
  if (aPath == 0)
    Check(lEntry.mIntValue >= lEntry.mIntMinimum && lEntry.mIntValue <= lEntry.mIntMaximum);
  if (aPath == 1) {
    Check(lEntry.mRealValue >= lEntry.mRealMinimum && lEntry.mRealValue <= lEntry.mRealMaximum);
  }
}

void Step(FuzzRepository& aRepository, Bytes& aBytes) {
  ULONG lCount = aRepository.GetParameterCount();
  switch (aBytes.Byte() % 12) {
    case 0:
      if (lCount < kMaxParameters) {
        TbString lName = aBytes.Text();
        ULONG lType = aBytes.Byte() % 15;
        ULONG lIdentifier = aBytes.Byte() % 2 ? aBytes.Byte() : aBytes.Raw<ULONG>();
        aRepository.AddParameter(lName, lType, lIdentifier, aBytes.Text());
      }
      break;
    case 1:
      if (lCount < kMaxParameters) {
        TbString lName = aBytes.Text();
        ULONG lType = aBytes.Byte() % 15;
        LONGLONG lMinimum = aBytes.Integer();
        LONGLONG lMaximum = aBytes.Integer();
        ULONG lIdentifier =
            aBytes.Byte() % 2 ? TbParameterRepository::DEFAULT_AUTOMATIC_ID : aBytes.Byte();
        aRepository.AddParameter(lName, lType, lMinimum, lMaximum, lIdentifier, aBytes.Integer());
      }
      break;
    case 2:
      if (lCount < kMaxParameters) {
        TbString lName = aBytes.Text();
        ULONG lType = aBytes.Byte() % 15;
        double lMinimum = aBytes.Real();
        double lMaximum = aBytes.Real();
        ULONG lIdentifier =
            aBytes.Byte() % 2 ? TbParameterRepository::DEFAULT_AUTOMATIC_ID : aBytes.Byte();
        aRepository.AddParameter(lName, lType, lMinimum, lMaximum, lIdentifier, aBytes.Real());
      }
      break;
    case 3: {
      Key lKey = PickKey(aBytes, aRepository);
      TbString lText = aBytes.Text();
      ByKey(lKey, [&](auto aWhere, bool aByIndex) {
        return aByIndex ? aRepository.AddEnumParameterValueByIndex(lKey.mIndex, lText)
                        : aRepository.AddEnumParameterValue(aWhere, lText);
      });
      break;
    }
    case 4: {
      Key lKey = PickKey(aBytes, aRepository);
      LONGLONG lPosition = aBytes.Integer();
      TbString lText = aBytes.Text();
      ByKey(lKey, [&](auto aWhere, bool aByIndex) {
        return aByIndex
                   ? aRepository.ReplaceEnumParameterValueByIndex(lKey.mIndex, lPosition, lText)
                   : aRepository.ReplaceEnumParameterValue(aWhere, lPosition, lText);
      });
      break;
    }
    case 5: {
      Key lKey = PickKey(aBytes, aRepository);
      bool lReal = aBytes.Byte() % 2;
      LONGLONG lMinimum = aBytes.Integer();
      LONGLONG lMaximum = aBytes.Integer();
      double lLow = aBytes.Real();
      double lHigh = aBytes.Real();
      ByKey(lKey, [&](auto aWhere, bool aByIndex) {
        if (lReal) {
          return aByIndex ? aRepository.SetParameterRangeByIndex(lKey.mIndex, lLow, lHigh)
                          : aRepository.SetParameterRange(aWhere, lLow, lHigh);
        }
        return aByIndex ? aRepository.SetParameterRangeByIndex(lKey.mIndex, lMinimum, lMaximum)
                        : aRepository.SetParameterRange(aWhere, lMinimum, lMaximum);
      });
      break;
    }
    case 6:
    case 7: {
      Key lKey = PickKey(aBytes, aRepository);
      bool lNotifyOnly = aBytes.Byte() % 4 == 0;
      int lPath = 0;
      ULONG lIdentifier = IdentifierOf(lKey, aRepository);
      ULONG lResult = Write(aRepository, aBytes, lKey, lNotifyOnly, lPath);
      if (lResult == TB_RESULT_OK && !lNotifyOnly) CheckWritten(aRepository, lIdentifier, lPath);
      break;
    }
    case 8:
      Read(aRepository, aBytes, PickKey(aBytes, aRepository));
      break;
    case 9: {
      Key lKey = PickKey(aBytes, aRepository);
      ByKey(lKey, [&](auto aWhere, bool aByIndex) {
        return aByIndex ? aRepository.RemoveParameterByIndex(lKey.mIndex)
                        : aRepository.RemoveParameter(aWhere);
      });
      break;
    }
    case 10: {
      ULONG lIndex = aBytes.Byte() % (lCount + 1);
      ULONG lAttributes = aBytes.Byte();
      aRepository.SetAttributesByIndex(lIndex, lAttributes);
      aRepository.HasParameterChangedByIndex(lIndex);
      LONGLONG lPosition = aBytes.Integer();
      TbString lText = aBytes.Text();
      aRepository.FindEnumValueByIndex(lIndex, lText, lPosition);
      aRepository.GetEnumParameterValueByIndex(lIndex, aBytes.Integer(), lText);
      break;
    }
    default: {
      ULONG lSlot = aBytes.Byte() % 4;  // 3 is refused
      aRepository.mActions[lSlot % 3] =
          static_cast<Action>(aBytes.Byte() % static_cast<int>(Action::Count));
      aRepository.RegisterCallback(lSlot, aBytes.Byte() % 2 ? UserCallback : nullptr, &aRepository);
      break;
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* aData, std::size_t aSize) {
  Bytes lBytes(aData, aSize);
  FuzzRepository lRepository(lBytes);
  for (int lStep = 0; lStep < kMaxSteps && !lBytes.Empty(); ++lStep) {
    Step(lRepository, lBytes);
    CheckRules(lRepository);
  }
  return 0;
}
