// Socket buffers larger than the system's default maximum: a stream of images needs room for
// the bursts that arrive while its reader is busy, and a device's request socket for a burst
// of resend requests.
#pragma once

// Asks for aBytes of receive (send) buffer: through SO_RCVBUFFORCE (SO_SNDBUFFORCE) when the
// process may (CAP_NET_ADMIN), else through SO_RCVBUF (SO_SNDBUF), which the kernel caps at
// net.core.rmem_max (wmem_max). Returns the bytes obtained, as asked for (the kernel reports
// twice that for its bookkeeping), 0 when the socket cannot tell.
int TbSetReceiveBuffer(int aSocket, int aBytes);
int TbSetSendBuffer(int aSocket, int aBytes);
