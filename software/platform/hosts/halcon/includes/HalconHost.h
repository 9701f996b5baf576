// The image-processing host's side of a frame-grabber interface: the records it hands an
// interface library, the functions an interface calls back, and the host's error numbers.
//
// An interface library is loaded by file name and exports FGInit, which fills the class record
// with its callbacks and the defaults of an open. Every callback answers HOST_OK (1) on success
// or an error number. Our choices for what the interface does not decide:
// - Hcpar is one value of 16 bytes: a 32-bit integer, a double or a text pointer, and its type
//   code (PARAM_INTEGER 1, PARAM_REAL 2, PARAM_TEXT 4).
// - The class record keeps a table of the open instance records; the open request answers the
//   slot of a new instance (the one after the open ones), the host stores the record there and
//   counts it; closing removes it and packs the table.
// - HNewImagePtr copies the pixels: the image the host keeps owes nothing to the interface's
//   memory once the call returns.
// - HXAlloc memory belongs to the host and lives until the host session ends.
#pragma once

#include <cstddef>
#include <cstdint>

#include "Win32Types.h"

#define TB_HOST_EXPORT extern "C" __attribute__((visibility("default")))

typedef INT Herror;
typedef void* Hproc_handle;

namespace tbhalcon {

inline constexpr Herror HOST_OK = 1;
// Error numbers of the host that an interface answers.
inline constexpr Herror ERROR_WRONG_BITS_PER_CHANNEL = 5301;
inline constexpr Herror ERROR_GRAB_FAILED = 5306;
inline constexpr Herror ERROR_WRONG_RESOLUTION = 5307;
inline constexpr Herror ERROR_WRONG_SIZE = 5308;
inline constexpr Herror ERROR_OPEN_FAILED = 5312;
inline constexpr Herror ERROR_WRONG_COLOR_SPACE = 5315;
inline constexpr Herror ERROR_WRONG_PARAMETER = 5321;
inline constexpr Herror ERROR_NO_CONFIGURATION = 5327;

inline constexpr INT PARAM_INTEGER = 1;
inline constexpr INT PARAM_REAL = 2;
inline constexpr INT PARAM_TEXT = 4;

// Images one grab may hand back, and instances one class record keeps.
inline constexpr int MAX_IMAGES = 8;
inline constexpr int MAX_INSTANCES = 64;
inline constexpr std::size_t TEXT_SIZE = 128;

// Image kinds of HNewImagePtr.
inline constexpr INT IMAGE_BYTE = 1;
inline constexpr INT IMAGE_SHORT = 2;
inline constexpr INT IMAGE_UINT2 = 1024;

}  // namespace tbhalcon

struct Hcpar {
  union {
    INT l;
    double d;
    char* s;
  } par;
  INT type;
};
static_assert(sizeof(Hcpar) == 16);
static_assert(offsetof(Hcpar, type) == 8);

// One image the host holds: the pixels copied at HNewImagePtr.
struct HImage {
  INT kind = 0;
  INT width = 0;
  INT height = 0;
  unsigned char* data = nullptr;  // host memory, width x height samples of the kind
};
typedef HImage Himage;

// One open of a frame grabber: the values of the open, and the interface's own pointer.
struct FGInstance {
  // The integer block, in this order.
  INT horizontal_resolution;
  INT vertical_resolution;
  INT image_width;
  INT image_height;
  INT start_row;
  INT start_column;
  INT field;
  INT bits_per_channel;
  char color_space[tbhalcon::TEXT_SIZE];
  double gain;
  INT external_trigger;
  char camera_type[tbhalcon::TEXT_SIZE];
  char device[tbhalcon::TEXT_SIZE];
  INT port;
  INT line_in;
  INT num_channels;  // the channel count of the images a grab delivers
  INT async_grab;    // set while FGGrab runs on behalf of FGGrabAsync
  void* gen_pointer;  // the interface's object
};

struct FGClass;

typedef FGInstance** (*FGOpenRequestFunc)(Hproc_handle, FGInstance*);
typedef Herror (*FGInstanceFunc)(Hproc_handle, FGInstance*);
typedef Herror (*FGGrabFunc)(Hproc_handle, FGInstance*, Himage*, INT*);
typedef Herror (*FGGrabStartAsyncFunc)(Hproc_handle, FGInstance*, double);
typedef Herror (*FGGrabAsyncFunc)(Hproc_handle, FGInstance*, double, Himage*, INT*);
typedef Herror (*FGInfoFunc)(Hproc_handle, INT, char**, Hcpar**, INT*);
typedef Herror (*FGSetParamFunc)(Hproc_handle, FGInstance*, const char*, Hcpar*, INT);
typedef Herror (*FGGetParamFunc)(Hproc_handle, FGInstance*, const char*, Hcpar*, INT*);

struct FGClass {
  INT num_instances_max;
  INT num_instances;
  INT interface_version;  // written 2 by the interface
  INT reentrant;          // written 1 by the interface
  FGOpenRequestFunc OpenRequest;
  FGInstanceFunc Open;
  FGInstanceFunc Close;
  FGGrabFunc Grab;
  FGGrabStartAsyncFunc GrabStartAsync;
  FGGrabAsyncFunc GrabAsync;
  FGInfoFunc Info;
  FGSetParamFunc SetParam;
  FGGetParamFunc GetParam;
  // The defaults of an open.
  INT horizontal_resolution;
  INT vertical_resolution;
  INT image_width;
  INT image_height;
  INT start_row;
  INT start_column;
  INT field;
  INT bits_per_channel;
  char color_space[tbhalcon::TEXT_SIZE];
  double gain;
  INT external_trigger;
  char camera_type[tbhalcon::TEXT_SIZE];
  char device[tbhalcon::TEXT_SIZE];
  INT port;
  INT line_in;
  FGInstance* instance[tbhalcon::MAX_INSTANCES];
};

typedef Herror (*FGInitFunc)(Hproc_handle, FGClass*);

// The host's trace switches: calls are traced when both are set.
struct HROInfoRecord {
  unsigned char trace_calls;
  unsigned char trace_interfaces;
};

TB_HOST_EXPORT HROInfoRecord HROInfo;
TB_HOST_EXPORT void IOSpyProcCall(const char* aCall, INT aLine, const char* aFile);
TB_HOST_EXPORT Herror HProcessErr(const char* aCall, Herror aError, INT aLine, const char* aFile);
TB_HOST_EXPORT Herror HXAlloc(Hproc_handle aProc, std::size_t aSize, const char* aFile, INT aLine, INT aTag,
                              void** aMemory);
TB_HOST_EXPORT Herror HFgGetDefaults(Hproc_handle aProc, FGClass* aClass, Hcpar** aValues, INT* aCount);
TB_HOST_EXPORT Herror HNewImagePtr(Hproc_handle aProc, Himage* aImage, INT aKind, INT aWidth, INT aHeight,
                                   void* aData, INT aClear);
