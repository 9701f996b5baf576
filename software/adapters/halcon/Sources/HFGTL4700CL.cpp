// The interface's export and the callbacks it gives the host: one instance per device entry
// of the configuration file, opened, grabbed from and closed.
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "HalconHost.h"
#include "TbCameraInterface.h"
#include "TbCameraRegistry.h"
#include "TbConfig.h"
#include "TbFGInstance.h"
#include "TbFGTables.h"
#include "TbResultCodes.h"
#include "TbXMLDocument.h"

namespace {

// Freed when the host unloads the library; the instances, declared after it, go first.
std::unique_ptr<TbConfig> sConfig;
// The host's record, borrowed from FGInit. It stays null until an initialisation has succeeded,
// and FGOpenRequest refuses to work while it is.
FGClass* sFGClass = nullptr;
// Owns the instances, keyed by device name. The host's records only borrow them through
// gen_pointer.
std::map<std::string, std::unique_ptr<TbFGInstance>> sInstances;
// The instance requested last, borrowed from the map. Info query 4 uses it to find a camera, since
// that call brings no record.
TbFGInstance* sCurrentInstance = nullptr;
// The texts the info queries 1 and 4 hand out, kept until the next query of the same kind.
std::vector<std::string> sCameraNames;
std::vector<std::string> sParameterNames;

// Gives null for a record whose instance has been forgotten, so the callbacks test the result
// before using it.
TbFGInstance* InstanceOf(FGInstance* aRecord) { return static_cast<TbFGInstance*>(aRecord->gen_pointer); }

bool Tracing() { return HROInfo.trace_calls != 0 && HROInfo.trace_interfaces != 0; }

void Trace(const char* aCall, int aLine) {
  if (Tracing()) IOSpyProcCall(aCall, aLine, __FILE__);
}

// strncpy writes no terminator when the text fills the space, so the last byte is set by hand.
// Longer texts are cut to TEXT_SIZE - 1 characters.
void CopyText(char* aTarget, const TbString& aText) {
  std::strncpy(aTarget, aText.c_str_ascii(), tbhalcon::TEXT_SIZE - 1);
  aTarget[tbhalcon::TEXT_SIZE - 1] = '\0';
}

// The name must be in the table, since at() throws for an unknown one.
INT DefaultInteger(const char* aName) { return TbFGDefaultValues().at(aName).mInteger; }

// Declared early because FGOpen uses it to undo a half-finished open.
Herror FGClose(Hproc_handle aProc, FGInstance* aRecord);

// First step of an open: makes and registers the instance, and puts it in gen_pointer for FGOpen
// to connect. A null answer refuses the request, and nothing has been registered by then.
FGInstance** FGOpenRequest(Hproc_handle aProc, FGInstance* aRecord) {
  (void)aProc;
  if (sConfig == nullptr || sFGClass == nullptr) return nullptr;
  const TbString lDevice(aRecord->device);
  if (sConfig->FindDeviceByName(lDevice) != TB_RESULT_OK) return nullptr;
  // A device can be open only once. This check also ensures that the assignment to the map below
  // can't replace, and so destroy, an instance still in use.
  if (sInstances.count(aRecord->device) != 0) return nullptr;
  auto lInstance = std::make_unique<TbFGInstance>(sConfig.get(), lDevice, 1);
  // Taken before the move, which leaves lInstance empty.
  TbFGInstance* lObject = lInstance.get();
  sInstances[aRecord->device] = std::move(lInstance);
  sCurrentInstance = lObject;
  aRecord->gen_pointer = lObject;
  // The slot after those in use: with one instance open, that is instance[1]. The count is only
  // reset here, in FGInit, and not raised by this function.
  return &sFGClass->instance[sFGClass->num_instances];
}

// Destroys the record's instance and removes each pointer to it kept here. The owner is found by
// comparing pointers, so the search does not depend on the device text in the record.
void Forget(FGInstance* aRecord) {
  TbFGInstance* lInstance = InstanceOf(aRecord);
  if (sCurrentInstance == lInstance) sCurrentInstance = nullptr;
  for (auto lAt = sInstances.begin(); lAt != sInstances.end(); ++lAt) {
    if (lAt->second.get() == lInstance) {
      // Erasing destroys the instance and invalidates the iterator, so the loop has to end here.
      sInstances.erase(lAt);
      break;
    }
  }
  // Later callbacks on this record now find null and answer without touching the destroyed
  // instance.
  aRecord->gen_pointer = nullptr;
}

// Second step of an open: connects the instance, passes it the settings one by one, then applies
// them together. The first failure skips the rest, and its error code is what the host receives.
Herror FGOpen(Hproc_handle aProc, FGInstance* aRecord) {
  TbFGInstance* lInstance = InstanceOf(aRecord);
  if (lInstance == nullptr) return tbhalcon::ERROR_OPEN_FAILED;
  if (lInstance->Connect(aRecord) != TB_RESULT_OK) {
    // Without this, the device name would stay in the map and FGOpenRequest would refuse every new
    // attempt.
    Forget(aRecord);
    return tbhalcon::ERROR_OPEN_FAILED;
  }
  lInstance->AbandonAsync();
  Herror lError = tbhalcon::HOST_OK;
  const std::pair<const char*, INT> kValues[] = {
      {"image_width", aRecord->image_width},
      {"image_height", aRecord->image_height},
      {"vertical_resolution", aRecord->vertical_resolution},
      {"horizontal_resolution", aRecord->horizontal_resolution},
      {"start_row", aRecord->start_row},
      {"start_column", aRecord->start_column},
  };
  bool lFailed = false;
  // Stops at the first refused value, so lError keeps the code that belongs to it.
  for (const auto& [lName, lValue] : kValues) {
    if (lInstance->SetLongParam(aRecord, lName, lValue, &lError) != TB_RESULT_OK) {
      lFailed = true;
      break;
    }
  }
  if (!lFailed) {
    // A copy, so the text passed on does not change if the call, which also gets the record,
    // writes to the record's own field.
    const std::string lSpace = aRecord->color_space;
    lFailed = lInstance->SetTextParam(aRecord, "color_space", lSpace.c_str(), &lError) != TB_RESULT_OK;
  }
  if (!lFailed) lFailed = lInstance->SetLongParam(aRecord, "bits_per_channel", aRecord->bits_per_channel, &lError) != TB_RESULT_OK;
  // These parameters are not taken from the host's record here, so each open starts them from the
  // parameter table's values.
  static const char* const kOpenDefaults[] = {"force_single_shot", "grabber_test_pattern", "line_scan",
                                              "frame_skip", "normalized", "interlaced"};
  for (const char* lName : kOpenDefaults) {
    if (lFailed) break;
    lFailed = lInstance->SetLongParam(aRecord, lName, TbFGParameters().at(lName).mInteger, &lError) != TB_RESULT_OK;
  }
  if (!lFailed) {
    const ULONG lResult = lInstance->ApplySettings(aRecord);
    if (lResult != TB_RESULT_OK) {
      lFailed = true;
      // ApplySettings answers with a result code of the other family, not a Herror, so it is
      // translated for the host.
      lError = tbhalcon::ERROR_WRONG_PARAMETER;
    }
  }
  if (lFailed) {
    // Closing destroys the instance and clears gen_pointer, which makes the device free to be
    // requested again. The error code is a local and survives this.
    FGClose(aProc, aRecord);
    return lError;
  }
  aRecord->async_grab = 0;
  return tbhalcon::HOST_OK;
}

// Answers HOST_OK for a record that has no instance, so closing twice is no error.
Herror FGClose(Hproc_handle aProc, FGInstance* aRecord) {
  (void)aProc;
  TbFGInstance* lInstance = InstanceOf(aRecord);
  if (lInstance == nullptr) return tbhalcon::HOST_OK;
  // Has to come before Forget, which destroys the instance.
  lInstance->AbandonAsync();
  Forget(aRecord);
  return tbhalcon::HOST_OK;
}

// Serves both kinds of grab. FGGrabAsync sets async_grab to 1 before calling, and both ways out
// reset it, so the mark holds for one grab only.
Herror FGGrab(Hproc_handle aProc, FGInstance* aRecord, Himage* aImage, INT* aCount) {
  Trace("GrabImg( aProcID, aFGInstance, aImage, aNumImage )", __LINE__);
  TbFGInstance* lInstance = InstanceOf(aRecord);
  const Herror lResult =
      lInstance != nullptr ? lInstance->GrabImg(aProc, aRecord, aImage, aCount) : tbhalcon::ERROR_GRAB_FAILED;
  if (lResult == tbhalcon::HOST_OK) {
    aRecord->async_grab = 0;
    return tbhalcon::HOST_OK;
  }
  aRecord->async_grab = 0;
  const Herror lAnswer = HProcessErr("GrabImg( aProcID, aFGInstance, aImage, aNumImage )", lResult, __LINE__, __FILE__);
  // If the error handler answers HOST_OK, the original error is returned instead, so a failed grab
  // is not reported as a success.
  return lAnswer == tbhalcon::HOST_OK ? lResult : lAnswer;
}

Herror FGGrabStartAsync(Hproc_handle aProc, FGInstance* aRecord, double aMaxDelay) {
  (void)aProc;
  TbFGInstance* lInstance = InstanceOf(aRecord);
  // Only a missing instance is reported here. The image itself is fetched later, through
  // FGGrabAsync.
  if (lInstance == nullptr) return tbhalcon::ERROR_GRAB_FAILED;
  lInstance->StartAsync(aRecord, aMaxDelay);
  return tbhalcon::HOST_OK;
}

Herror FGGrabAsync(Hproc_handle aProc, FGInstance* aRecord, double aMaxDelay, Himage* aImage, INT* aCount) {
  TbFGInstance* lInstance = InstanceOf(aRecord);
  if (lInstance == nullptr) return tbhalcon::ERROR_GRAB_FAILED;
  // The delay and the async mark must both be in place before FGGrab runs, as it takes neither as
  // an argument.
  lInstance->SetMaxDelay(aMaxDelay);
  aRecord->async_grab = 1;
  Trace("FGGrab( aProcID, aFGInstance, aImage, aNumImage )", __LINE__);
  const Herror lResult = FGGrab(aProc, aRecord, aImage, aCount);
  if (lResult == tbhalcon::HOST_OK) return lResult;
  // FGGrab has already passed its failure to the handler once. It is passed again here under this
  // call's own text.
  const Herror lAnswer = HProcessErr("FGGrab( aProcID, aFGInstance, aImage, aNumImage )", lResult, __LINE__, __FILE__);
  return lAnswer == tbhalcon::HOST_OK ? lResult : lAnswer;
}

// Fills an array from the host's allocator with pointers to the texts. The outputs are written
// only on success, so after a failure the count keeps the zero that FGInfo gave it.
Herror AllocateTexts(Hproc_handle aProc, const std::vector<std::string>& aTexts, const char* aCall, Hcpar** aValues,
                     INT* aCount) {
  Trace(aCall, __LINE__);
  void* lMemory = nullptr;
  const Herror lResult = HXAlloc(aProc, aTexts.size() * sizeof(Hcpar), __FILE__, __LINE__, -112, &lMemory);
  if (lResult != tbhalcon::HOST_OK) {
    const Herror lAnswer = HProcessErr(aCall, lResult, __LINE__, __FILE__);
    return lAnswer == tbhalcon::HOST_OK ? lResult : lAnswer;
  }
  auto* lValues = static_cast<Hcpar*>(lMemory);
  for (std::size_t i = 0; i < aTexts.size(); ++i) {
    // Only the pointer is stored, not the characters. The vector must therefore outlive the call
    // unchanged, which is why both callers pass one of the static lists.
    lValues[i].par.s = const_cast<char*>(aTexts[i].c_str());
    lValues[i].type = tbhalcon::PARAM_TEXT;
  }
  *aValues = lValues;
  *aCount = static_cast<INT>(aTexts.size());
  return tbhalcon::HOST_OK;
}

// Each query sets a describing text, and some add a list of values. The count is zeroed first, so
// a query without a list reports none.
Herror FGInfo(Hproc_handle aProc, INT aQuery, char** aInfo, Hcpar** aValues, INT* aCount) {
  static const char kNoPorts[] = "No ports to set on this frame grabber";
  static const char kCameras[] = "Supported camera types";
  static const char kDefaults[] = "Default values (as used for open_framegrabber).";
  static const char kParameters[] =
      "Additional parameters for this frame grabber.  Some other depends on camera_type, refer to documentation.";
  static const char kBoards[] = "Info about installed Data Translation boards.";
  static const char kRevision[] = "Current interface revision.";
  static const char kUnsupported[] = "Unsupported query!";
  *aCount = 0;
  switch (aQuery) {
    case 0:
      *aInfo = const_cast<char*>(kNoPorts);
      return tbhalcon::HOST_OK;
    case 1: {
      *aInfo = const_cast<char*>(kCameras);
      TbCameraRegistry lRegistry;
      // From here on the pointers handed out by the previous query 1 are no longer valid.
      sCameraNames.clear();
      for (ULONG lResult = lRegistry.GotoFirstCamera(); lResult == TB_RESULT_OK; lResult = lRegistry.GotoNextCamera()) {
        TbString lName;
        // A camera whose name can't be read is left out, so the list may be shorter than the
        // registry.
        if (lRegistry.GetName(lName) == TB_RESULT_OK) sCameraNames.emplace_back(lName.c_str_ascii());
      }
      return AllocateTexts(aProc, sCameraNames, "HAlloc ( aProcID, lReg.CountCameras() * sizeof(Hcpar), &lVal )",
                           aValues, aCount);
    }
    case 2:
      *aInfo = const_cast<char*>(TB_FG_NAME);
      return tbhalcon::HOST_OK;
    case 3: {
      *aInfo = const_cast<char*>(kDefaults);
      Trace("HFgGetDefaults( aProcID, sFGClass, aValues, aNumValues )", __LINE__);
      // Works from the class record that FGInit filled, so the defaults reported are the ones set
      // there.
      const Herror lResult = HFgGetDefaults(aProc, sFGClass, aValues, aCount);
      if (lResult == tbhalcon::HOST_OK) return lResult;
      const Herror lAnswer = HProcessErr("HFgGetDefaults( aProcID, sFGClass, aValues, aNumValues )", lResult, __LINE__, __FILE__);
      return lAnswer == tbhalcon::HOST_OK ? lResult : lAnswer;
    }
    case 4: {
      *aInfo = const_cast<char*>(kParameters);
      sParameterNames.clear();
      for (const auto& lEntry : TbFGParameters()) sParameterNames.push_back(lEntry.first);
      // The general names are listed in any case. Those of a camera follow only while the instance
      // requested last is still open and has one, so the answer can change between two calls.
      if (sCurrentInstance != nullptr && sCurrentInstance->GetCamera() != nullptr) {
        const TbCameraInterface& lCamera = *sCurrentInstance->GetCamera();
        for (ULONG i = 0; i < lCamera.GetParameterCount(); ++i) {
          sParameterNames.emplace_back(lCamera.GetParameterNameByIndex(i).c_str_ascii());
        }
      }
      return AllocateTexts(aProc, sParameterNames, "HAlloc (aProcID,(size_t)( lNumParams * sizeof(Hcpar)), &lVal )",
                           aValues, aCount);
    }
    case 5:
      *aInfo = const_cast<char*>(kBoards);
      return tbhalcon::HOST_OK;
    case 6:
      *aInfo = const_cast<char*>(kRevision);
      *aCount = 1;
      return tbhalcon::HOST_OK;
    // An unknown query is no error: the host gets a text saying so, and HOST_OK.
    default:
      *aInfo = const_cast<char*>(kUnsupported);
      return tbhalcon::HOST_OK;
  }
}

Herror FGSetParam(Hproc_handle aProc, FGInstance* aRecord, const char* aName, Hcpar* aValue, INT aCount) {
  (void)aProc;
  TbFGInstance* lInstance = InstanceOf(aRecord);
  if (lInstance == nullptr) return tbhalcon::ERROR_WRONG_PARAMETER;
  // Preset, so that a failure for which SetParam gives no code of its own still reaches the host
  // as an error.
  Herror lError = tbhalcon::ERROR_WRONG_PARAMETER;
  return lInstance->SetParam(aRecord, aName, aValue, aCount, &lError) == TB_RESULT_OK ? tbhalcon::HOST_OK : lError;
}

Herror FGGetParam(Hproc_handle aProc, FGInstance* aRecord, const char* aName, Hcpar* aValue, INT* aCount) {
  (void)aProc;
  TbFGInstance* lInstance = InstanceOf(aRecord);
  if (lInstance == nullptr) return tbhalcon::ERROR_WRONG_PARAMETER;
  return lInstance->GetParam(aRecord, aName, aValue, aCount) == TB_RESULT_OK ? tbhalcon::HOST_OK
                                                                            : tbhalcon::ERROR_WRONG_PARAMETER;
}

}  // namespace

// Loads the configuration into a local object first and replaces the shared one only after every
// check has passed. A failed call thus leaves the earlier configuration and class record in force.
TB_HOST_EXPORT Herror FGInit(Hproc_handle aProc, FGClass* aClass) {
  (void)aProc;
  // A second initialisation reads the file again; instances of the first stay on their entries.
  auto lConfig = std::make_unique<TbConfig>();
  TbXMLDocument lDocument(TbString("Config.xml"));
  if (lDocument.LoadDocument() != TB_RESULT_OK || lConfig->LoadFromXML(lDocument) != TB_RESULT_OK) {
    return tbhalcon::ERROR_NO_CONFIGURATION;
  }
  // Without an entry named "Default", the first entry becomes the current one.
  if (lConfig->FindDeviceByName(TbString("Default")) != TB_RESULT_OK) lConfig->SetCurrentIndex(0);
  // Open instances hold a plain pointer to the configuration they were made with. Replacing it
  // would leave them pointing at freed memory, so the call is refused until all are closed.
  if (!sInstances.empty()) return tbhalcon::ERROR_NO_CONFIGURATION;
  sConfig = std::move(lConfig);
  // One instance per device entry, matching the rule in FGOpenRequest that a device opens only
  // once.
  aClass->num_instances_max = static_cast<INT>(sConfig->GetCount());
  aClass->num_instances = 0;
  aClass->interface_version = 2;
  aClass->reentrant = 1;
  aClass->OpenRequest = FGOpenRequest;
  aClass->Open = FGOpen;
  aClass->Close = FGClose;
  aClass->Grab = FGGrab;
  aClass->GrabStartAsync = FGGrabStartAsync;
  aClass->GrabAsync = FGGrabAsync;
  aClass->Info = FGInfo;
  aClass->SetParam = FGSetParam;
  aClass->GetParam = FGGetParam;
  // The defaults come from the same table that DefaultInteger reads by name, so a name missing
  // there would throw here.
  aClass->horizontal_resolution = DefaultInteger("horizontal_resolution");
  aClass->vertical_resolution = DefaultInteger("vertical_resolution");
  aClass->image_width = DefaultInteger("image_width");
  aClass->image_height = DefaultInteger("image_height");
  aClass->start_row = DefaultInteger("start_row");
  aClass->start_column = DefaultInteger("start_column");
  aClass->field = DefaultInteger("field");
  aClass->bits_per_channel = DefaultInteger("bits_per_channel");
  CopyText(aClass->color_space, TbFGDefaultValues().at("color_space").mText);
  aClass->gain = 1.0;
  aClass->external_trigger = DefaultInteger("external_trigger");
  CopyText(aClass->camera_type, TbFGDefaultValues().at("camera_type").mText);
  CopyText(aClass->device, TbFGDefaultValues().at("device").mText);
  aClass->port = DefaultInteger("port");
  aClass->line_in = DefaultInteger("line_in");
  // Set last, once the record is complete.
  sFGClass = aClass;
  return tbhalcon::HOST_OK;
}
