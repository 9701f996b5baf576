/* peer-aravis: the public GigE Vision stack's side of bench/peer, on loopback.
 *   peer-aravis camera          runs its fake GigE Vision camera on lo until killed
 *   peer-aravis receive W H P N [F [R]] receives N frames of W x H 8-bit pixels in P-byte
 *                               packets from it, after F frames of warm-up (1 by default), the
 *                               camera at R frames/s (0 or none: the fastest it takes), and
 *                               prints: frames received, frames lost, seconds, receiver CPU
 *                               seconds, payload bytes.
 * Built and run by bench/peer. */
#include <arv.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/resource.h>
#include <time.h>

static double CpuSeconds(void) {
  struct rusage lUsage;
  getrusage(RUSAGE_SELF, &lUsage);
  return (double)(lUsage.ru_utime.tv_sec + lUsage.ru_stime.tv_sec) +
         (double)(lUsage.ru_utime.tv_usec + lUsage.ru_stime.tv_usec) / 1e6;
}

static double Seconds(void) {
  struct timespec lNow;
  clock_gettime(CLOCK_MONOTONIC, &lNow);
  return (double)lNow.tv_sec + (double)lNow.tv_nsec / 1e9;
}

static int Fail(const char* aWhat, GError* aError) {
  fprintf(stderr, "peer-aravis: %s: %s\n", aWhat, aError != NULL ? aError->message : "failed");
  return 1;
}

int main(int aCount, char** aArguments) {
  if (aCount == 2 && strcmp(aArguments[1], "camera") == 0) {
    ArvGvFakeCamera* lCamera = arv_gv_fake_camera_new("lo", "GV01");
    if (lCamera == NULL || !arv_gv_fake_camera_is_running(lCamera)) return Fail("fake camera", NULL);
    GMainLoop* lLoop = g_main_loop_new(NULL, FALSE);
    g_main_loop_run(lLoop);
    return 0;
  }
  if (aCount < 6 || aCount > 8 || strcmp(aArguments[1], "receive") != 0) {
    fprintf(stderr, "usage: peer-aravis camera | peer-aravis receive WIDTH HEIGHT PACKET FRAMES [WARMUP [RATE]]\n");
    return 2;
  }
  const int lWidth = atoi(aArguments[2]), lHeight = atoi(aArguments[3]);
  const int lPacket = atoi(aArguments[4]), lFrames = atoi(aArguments[5]);
  const int lWarmUp = aCount >= 7 ? atoi(aArguments[6]) : 1;
  const double lRate = aCount == 8 ? atof(aArguments[7]) : 0.0;
  GError* lError = NULL;
  ArvCamera* lCamera = NULL;
  for (int i = 0; i < 50 && lCamera == NULL; ++i) {  /* the camera may still be starting */
    g_clear_error(&lError);
    lCamera = arv_camera_new("127.0.0.1", &lError);
    if (lCamera == NULL) g_usleep(100000);
  }
  if (lCamera == NULL) return Fail("camera", lError);
  arv_camera_set_region(lCamera, 0, 0, lWidth, lHeight, &lError);
  if (lError != NULL) return Fail("region", lError);
  arv_camera_set_pixel_format(lCamera, ARV_PIXEL_FORMAT_MONO_8, &lError);
  if (lError != NULL) return Fail("pixel format", lError);
  arv_camera_gv_set_packet_size(lCamera, lPacket, &lError);
  if (lError != NULL) return Fail("packet size", lError);
  double lLowest = 0.0, lHighest = 0.0;
  arv_camera_get_frame_rate_bounds(lCamera, &lLowest, &lHighest, &lError);
  if (lError != NULL) return Fail("frame rate bounds", lError);
  /* The rate asked for, within what it takes; else the fastest. */
  arv_camera_set_frame_rate(lCamera, lRate > 0.0 && lRate < lHighest ? lRate : lHighest, &lError);
  if (lError != NULL) return Fail("frame rate", lError);
  fprintf(stderr, "peer-aravis: packet %u, frame rate %.1f\n", arv_camera_gv_get_packet_size(lCamera, NULL),
          arv_camera_get_frame_rate(lCamera, NULL));
  const guint lPayload = arv_camera_get_payload(lCamera, &lError);
  if (lError != NULL) return Fail("payload", lError);
  ArvStream* lStream = arv_camera_create_stream(lCamera, NULL, NULL, &lError);
  if (lStream == NULL) return Fail("stream", lError);
  for (int i = 0; i < 16; ++i) arv_stream_push_buffer(lStream, arv_buffer_new(lPayload, NULL));
  arv_camera_start_acquisition(lCamera, &lError);
  if (lError != NULL) return Fail("acquisition", lError);
  int lGood = 0, lBad = 0;
  /* The clock starts after the warm-up frames (by default the first): the camera's start-up
   * is not the stream. */
  for (int i = 0; i < lWarmUp; ++i) {
    ArvBuffer* lFirst = arv_stream_timeout_pop_buffer(lStream, 5000000);
    if (lFirst == NULL) return Fail("first frames", NULL);
    arv_stream_push_buffer(lStream, lFirst);
  }
  const double lCpuStart = CpuSeconds(), lStart = Seconds();
  while (lGood + lBad < lFrames) {
    ArvBuffer* lBuffer = arv_stream_timeout_pop_buffer(lStream, 2000000);
    if (lBuffer == NULL) {
      ++lBad;
      continue;
    }
    if (arv_buffer_get_status(lBuffer) == ARV_BUFFER_STATUS_SUCCESS) ++lGood; else ++lBad;
    arv_stream_push_buffer(lStream, lBuffer);
  }
  const double lSeconds = Seconds() - lStart, lCpu = CpuSeconds() - lCpuStart;
  arv_camera_stop_acquisition(lCamera, NULL);
  printf("%d %d %.6f %.6f %u\n", lGood, lBad, lSeconds, lCpu, lPayload);
  g_object_unref(lStream);
  g_object_unref(lCamera);
  return 0;
}
