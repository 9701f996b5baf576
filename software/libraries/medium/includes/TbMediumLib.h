/* The C interface of the medium-mode grabber library: a handle is the address of a
   TbGrabberMedium. Everything beyond creating and connecting it goes through the grabber
   interface of the object; it is destroyed through its virtual destructor. */
#ifndef TB_MEDIUM_LIB_H
#define TB_MEDIUM_LIB_H

#include <stdint.h>

#ifdef __cplusplus
class TbConfig;
extern "C" {
#else
typedef struct TbConfig TbConfig;
#endif

/* A new, unconnected medium grabber; null when memory runs out. */
void* TbGrabberMedium_Init(void);
/* Grabber 0 on aConfig0's selected device, grabber 1 on aConfig1's; 18 for a null handle or
   configuration, else the result of the connection. */
uint32_t TbGrabberMedium_Connect(void* aHandle, const TbConfig* aConfig0, const TbConfig* aConfig1,
                                 uint32_t aFlags);

#ifdef __cplusplus
}
#endif

#endif
