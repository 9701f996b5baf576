/*
 * Sets a socket's buffer by trying the forcing option first and the capped one only when that is
 * refused, then reads back what the kernel granted.
 */
#include "TbSocketBuffers.h"

#include <sys/socket.h>

namespace {

int SetBuffer(int aSocket, int aForce, int aPlain, int aBytes) {
  if (setsockopt(aSocket, SOL_SOCKET, aForce, &aBytes, sizeof(aBytes)) != 0) {
    setsockopt(aSocket, SOL_SOCKET, aPlain, &aBytes, sizeof(aBytes));
  }
  int lObtained = 0;
  socklen_t lLength = sizeof(lObtained);
  // The second setsockopt's result goes unchecked; this read-back alone decides the answer.
  if (getsockopt(aSocket, SOL_SOCKET, aPlain, &lObtained, &lLength) != 0) return 0;
  return lObtained / 2;
}

}  // namespace

int TbSetReceiveBuffer(int aSocket, int aBytes) { return SetBuffer(aSocket, SO_RCVBUFFORCE, SO_RCVBUF, aBytes); }

int TbSetSendBuffer(int aSocket, int aBytes) { return SetBuffer(aSocket, SO_SNDBUFFORCE, SO_SNDBUF, aBytes); }
