// AVI files and their video streams through libavformat and libavcodec.
#include <cmath>
#include <cstring>
#include <string>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/imgutils.h>
#include <libswscale/swscale.h>
}

#include "Vfw.h"
#include "VfwCodecs.h"
#include "Win32Error.h"

// The count starts at 1 for the opener and each stream adds one, so the file is finished when the
// last of them lets go, in whatever order they are released. Once mFailed is set, no further
// frame, header or trailer is written.
struct TbAviFile {
  AVFormatContext* mFormat = nullptr;
  ULONG mReferences = 1;
  bool mHeaderWritten = false;
  bool mFailed = false;
  // The one stream that encodes (the muxer takes one video stream here).
  TbAviStream* mWriter = nullptr;
};

// Serves both as the plain stream made from a file and as the compressed stream made from another
// stream; only the latter has mSource, on which it holds a reference. The encoder members stay
// null until a format has been set successfully.
struct TbAviStream {
  TbAviFile* mFile = nullptr;
  ULONG mReferences = 1;
  AVISTREAMINFO mInfo{};
  TbAviStream* mSource = nullptr;
  const TbCodecEntry* mCodec = nullptr;
  // Ranges from 0 to 10000 with 10000 as the best; larger values are clamped where it is used.
  DWORD mQuality = 10000;
  // 0 means that no interval was asked for, and the encoder then makes every frame a key frame.
  DWORD mKeyFrameEvery = 0;
  BITMAPINFOHEADER mFormat{};
  bool mHasFormat = false;
  // Owned by the file's muxer context and freed with it, which is why FreeEncoder leaves it alone.
  AVStream* mAvStream = nullptr;
  AVCodecContext* mEncoder = nullptr;
  SwsContext* mScaler = nullptr;
  AVFrame* mFrame = nullptr;
  AVPacket* mPacket = nullptr;
};

namespace {

void Retain(TbAviFile* aFile) { ++aFile->mReferences; }

// A write to the file failed: the system's error number becomes the last error.
HRESULT WriteFailed(const TbAviFile& aFile, int aResult) {
  // The output context remembers the first cause of trouble, so its error is preferred to the
  // muxer's result. FFmpeg stores system errors negated: -28 becomes last error 28.
  const int lError = aFile.mFormat->pb != nullptr && aFile.mFormat->pb->error < 0 ? aFile.mFormat->pb->error : aResult;
  SetLastError(lError < 0 ? static_cast<DWORD>(-lError) : 0);
  return AVIERR_FILEWRITE;
}

// Sends what the encoder has ready to the file, and through the file's buffer to the disk, so
// that a frame reported written is on the disk and a full disk shows at the frame it stops.
HRESULT Drain(TbAviStream& aStream) {
  for (;;) {
    const int lResult = avcodec_receive_packet(aStream.mEncoder, aStream.mPacket);
    // Both codes are normal ends: the encoder wants another frame, or after a flush it has nothing
    // left.
    if (lResult == AVERROR(EAGAIN) || lResult == AVERROR_EOF) break;
    if (lResult < 0) return AVIERR_INTERNAL;
    // Writing the header may replace the stream's time base with one the muxer prefers, so
    // timestamps are converted from the encoder's units for each packet.
    av_packet_rescale_ts(aStream.mPacket, aStream.mEncoder->time_base, aStream.mAvStream->time_base);
    aStream.mPacket->stream_index = aStream.mAvStream->index;
    // This call takes over the packet's data and leaves the packet blank, so it can be reused in
    // the next round without being unreferenced.
    const int lWritten = av_interleaved_write_frame(aStream.mFile->mFormat, aStream.mPacket);
    if (lWritten < 0) return WriteFailed(*aStream.mFile, lWritten);
  }
  AVIOContext* lOutput = aStream.mFile->mFormat->pb;
  // avio_flush returns nothing; a failed write shows in the context's error field, which is
  // checked next.
  avio_flush(lOutput);
  if (lOutput->error < 0) return WriteFailed(*aStream.mFile, lOutput->error);
  return AVIERR_OK;
}

// Picks the pixel layout handed to the encoder: full-range 4:2:0 for JPEG, 32 bits with an ignored
// fourth byte for FFV1, and the input's own layout for raw video.
AVPixelFormat EncoderFormat(const TbCodecEntry& aCodec, USHORT aBits) {
  if (std::strcmp(aCodec.mLibraryName, "mjpeg") == 0) return AV_PIX_FMT_YUVJ420P;
  if (std::strcmp(aCodec.mLibraryName, "ffv1") == 0) return AV_PIX_FMT_BGR0;
  return aBits == 24 ? AV_PIX_FMT_BGR24 : AV_PIX_FMT_BGRA;
}

// Also clears a half-built encoder, because the free functions accept null. sws_freeContext gets
// the pointer by value, so that member is nulled by hand; the others are nulled through their
// address.
void FreeEncoder(TbAviStream& aStream) {
  sws_freeContext(aStream.mScaler);
  aStream.mScaler = nullptr;
  av_frame_free(&aStream.mFrame);
  av_packet_free(&aStream.mPacket);
  avcodec_free_context(&aStream.mEncoder);
}

// Makes the muxer's stream and opens the encoder for the stream's format.
HRESULT OpenEncoder(TbAviStream& aStream) {
  const AVISTREAMINFO& lInfo = aStream.mSource != nullptr ? aStream.mSource->mInfo : aStream.mInfo;
  if (lInfo.dwRate == 0 || lInfo.dwScale == 0) return AVIERR_BADPARAM;
  const AVCodec* lCodec = avcodec_find_encoder_by_name(aStream.mCodec->mLibraryName);
  if (lCodec == nullptr) return AVIERR_NOCOMPRESSOR;
  aStream.mEncoder = avcodec_alloc_context3(lCodec);
  aStream.mFrame = av_frame_alloc();
  aStream.mPacket = av_packet_alloc();
  if (aStream.mEncoder == nullptr || aStream.mFrame == nullptr || aStream.mPacket == nullptr) {
    FreeEncoder(aStream);
    return AVIERR_MEMORY;
  }
  const int lWidth = static_cast<int>(aStream.mFormat.biWidth);
  // A negative height marks a top-down DIB; the picture's size is the magnitude.
  const int lHeight = static_cast<int>(std::abs(aStream.mFormat.biHeight));
  AVCodecContext& lEncoder = *aStream.mEncoder;
  lEncoder.width = lWidth;
  lEncoder.height = lHeight;
  lEncoder.pix_fmt = EncoderFormat(*aStream.mCodec, aStream.mFormat.biBitCount);
  // One tick is one frame: rate 30000 and scale 1001 give ticks of 1001/30000 s, so a sample
  // number can serve directly as the timestamp.
  lEncoder.time_base = AVRational{static_cast<int>(lInfo.dwScale), static_cast<int>(lInfo.dwRate)};
  lEncoder.framerate = AVRational{static_cast<int>(lInfo.dwRate), static_cast<int>(lInfo.dwScale)};
  lEncoder.gop_size = aStream.mKeyFrameEvery > 0 ? static_cast<int>(aStream.mKeyFrameEvery) : 1;
  if (std::strcmp(aStream.mCodec->mLibraryName, "mjpeg") == 0) {
    // Quality 0 to 10000 onto the JPEG quantiser 31 to 2.
    lEncoder.flags |= AV_CODEC_FLAG_QSCALE;
    // Quality 10000 gives 2 and 0 gives 31. For 7500 the integer division yields 2500 * 29 / 10000
    // = 7, so the scale is 9.
    const int lScale = 2 + static_cast<int>((10000 - std::min<DWORD>(aStream.mQuality, 10000)) * 29 / 10000);
    lEncoder.global_quality = FF_QP2LAMBDA * lScale;
    lEncoder.color_range = AVCOL_RANGE_JPEG;
  }
  // Has to be set before the encoder is opened, since that is when it decides where its headers
  // go.
  if (aStream.mFile->mFormat->oformat->flags & AVFMT_GLOBALHEADER) lEncoder.flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
  if (avcodec_open2(aStream.mEncoder, lCodec, nullptr) < 0) {
    FreeEncoder(aStream);
    return AVIERR_UNSUPPORTED;
  }
  // The stream is added after the encoder is open, so that the copied parameters include whatever
  // opening filled in.
  aStream.mAvStream = avformat_new_stream(aStream.mFile->mFormat, nullptr);
  if (aStream.mAvStream == nullptr || avcodec_parameters_from_context(aStream.mAvStream->codecpar, &lEncoder) < 0) {
    FreeEncoder(aStream);
    return AVIERR_MEMORY;
  }
  aStream.mAvStream->time_base = lEncoder.time_base;
  aStream.mAvStream->avg_frame_rate = lEncoder.framerate;
  aStream.mFrame->format = lEncoder.pix_fmt;
  aStream.mFrame->width = lWidth;
  aStream.mFrame->height = lHeight;
  // The buffer's size follows from the format, width and height, so these must be set before this
  // call.
  if (av_frame_get_buffer(aStream.mFrame, 0) < 0) {
    FreeEncoder(aStream);
    return AVIERR_MEMORY;
  }
  const AVPixelFormat lInput = aStream.mFormat.biBitCount == 24 ? AV_PIX_FMT_BGR24 : AV_PIX_FMT_BGRA;
  // Input and output have the same size, so this converts pixels without resampling.
  aStream.mScaler = sws_getContext(lWidth, lHeight, lInput, lWidth, lHeight, lEncoder.pix_fmt, SWS_POINT, nullptr,
                                   nullptr, nullptr);
  if (aStream.mScaler == nullptr) {
    FreeEncoder(aStream);
    return AVIERR_UNSUPPORTED;
  }
  // Claims the file's single writer place last, so a failed opening does not block another
  // attempt.
  aStream.mFile->mWriter = &aStream;
  return AVIERR_OK;
}

// Runs for the first frame, or at the file's release when no frame came, and does nothing once the
// header is out. A failure marks the whole file as failed.
HRESULT WriteHeader(TbAviFile& aFile) {
  if (aFile.mHeaderWritten) return AVIERR_OK;
  const int lResult = avformat_write_header(aFile.mFormat, nullptr);
  if (lResult < 0) {
    aFile.mFailed = true;
    return WriteFailed(aFile, lResult);
  }
  aFile.mHeaderWritten = true;
  return AVIERR_OK;
}

void ReleaseFile(TbAviFile* aFile) {
  if (--aFile->mReferences > 0) return;
  if (aFile->mFormat != nullptr) {
    // mWriter may name a stream that has already been deleted, so it is tested but not
    // dereferenced. Without a stream or after a failure there is nothing to complete, and the
    // trailer needs a written header.
    if (aFile->mWriter != nullptr && !aFile->mFailed && WriteHeader(*aFile) == AVIERR_OK) {
      av_write_trailer(aFile->mFormat);
    }
    // The output was opened separately from the format context, which does not close it when
    // freed.
    avio_closep(&aFile->mFormat->pb);
    avformat_free_context(aFile->mFormat);
  }
  delete aFile;
}

}  // namespace

void AVIFileInit() {}
void AVIFileExit() {}

HRESULT AVIFileOpen(PAVIFILE* aFile, const char* aPath, UINT aMode, void*) {
  if (aFile == nullptr || aPath == nullptr) return AVIERR_BADPARAM;
  *aFile = nullptr;
  if ((aMode & OF_WRITE) == 0 || (aMode & OF_CREATE) == 0) return AVIERR_UNSUPPORTED;
  auto* lFile = new TbAviFile();
  // The format name is given explicitly, so the path's extension does not influence the container.
  if (avformat_alloc_output_context2(&lFile->mFormat, nullptr, "avi", aPath) < 0 || lFile->mFormat == nullptr) {
    delete lFile;
    return AVIERR_MEMORY;
  }
  if (avio_open(&lFile->mFormat->pb, aPath, AVIO_FLAG_WRITE) < 0) {
    SetLastError(static_cast<DWORD>(errno));
    avformat_free_context(lFile->mFormat);
    delete lFile;
    return AVIERR_FILEOPEN;
  }
  *aFile = lFile;
  return AVIERR_OK;
}

ULONG AVIFileRelease(PAVIFILE aFile) {
  if (aFile == nullptr) return 0;
  // Computed beforehand because ReleaseFile may delete the object. The result counts streams that
  // are still open, so it can be above 0 after the opener's release.
  const ULONG lLeft = aFile->mReferences - 1;
  ReleaseFile(aFile);
  return lLeft;
}

HRESULT AVIFileCreateStream(PAVIFILE aFile, PAVISTREAM* aStream, const AVISTREAMINFO* aInfo) {
  if (aFile == nullptr || aStream == nullptr || aInfo == nullptr) return AVIERR_BADPARAM;
  *aStream = nullptr;
  if (aInfo->fccType != streamtypeVIDEO) return AVIERR_UNSUPPORTED;
  if (aInfo->dwRate == 0 || aInfo->dwScale == 0) return AVIERR_BADPARAM;
  auto* lStream = new TbAviStream();
  lStream->mFile = aFile;
  lStream->mInfo = *aInfo;
  // A plain stream writes uncompressed frames. No encoder exists yet; it is opened when the format
  // is set.
  lStream->mCodec = TbFindCodec(TB_HANDLER_DIB);
  Retain(aFile);
  *aStream = lStream;
  return AVIERR_OK;
}

HRESULT AVIMakeCompressedStream(PAVISTREAM* aCompressed, PAVISTREAM aSource, const AVICOMPRESSOPTIONS* aOptions,
                                void*) {
  if (aCompressed == nullptr || aSource == nullptr || aOptions == nullptr) return AVIERR_BADPARAM;
  *aCompressed = nullptr;
  const TbCodecEntry* lCodec = TbFindCodec(aOptions->fccHandler);
  if (lCodec == nullptr) return AVIERR_NOCOMPRESSOR;
  auto* lStream = new TbAviStream();
  lStream->mFile = aSource->mFile;
  lStream->mInfo = aSource->mInfo;
  lStream->mSource = aSource;
  // Keeps the source alive for as long as this stream, even if the caller releases the source at
  // once.
  ++aSource->mReferences;
  lStream->mCodec = lCodec;
  lStream->mQuality = aOptions->dwQuality;
  lStream->mKeyFrameEvery = (aOptions->dwFlags & AVICOMPRESSF_KEYFRAMES) != 0 ? aOptions->dwKeyFrameEvery : 0;
  Retain(lStream->mFile);
  *aCompressed = lStream;
  return AVIERR_OK;
}

HRESULT AVIStreamSetFormat(PAVISTREAM aStream, LONG aPosition, const void* aFormat, LONG aSize) {
  if (aStream == nullptr || aFormat == nullptr || aSize < static_cast<LONG>(sizeof(BITMAPINFOHEADER))) {
    return AVIERR_BADPARAM;
  }
  // The format can be set once, at position 0, and for one stream per file. With compression it
  // therefore goes to the compressed stream, not to its source, and a released writer does not
  // free the place.
  if (aPosition != 0 || aStream->mHasFormat || aStream->mFile->mWriter != nullptr) return AVIERR_UNSUPPORTED;
  std::memcpy(&aStream->mFormat, aFormat, sizeof(BITMAPINFOHEADER));
  if (!TbAcceptsFormat(aStream->mFormat)) return AVIERR_BADFORMAT;
  const HRESULT lResult = OpenEncoder(*aStream);
  if (lResult != AVIERR_OK) return lResult;
  aStream->mHasFormat = true;
  return AVIERR_OK;
}

HRESULT AVIStreamWrite(PAVISTREAM aStream, LONG aStart, LONG aSamples, const void* aBuffer, LONG aSize, DWORD,
                       LONG* aSamplesWritten, LONG* aBytesWritten) {
  if (aSamplesWritten != nullptr) *aSamplesWritten = 0;
  if (aBytesWritten != nullptr) *aBytesWritten = 0;
  if (aStream == nullptr || aBuffer == nullptr || aSamples != 1 || aStart < 0) return AVIERR_BADPARAM;
  if (!aStream->mHasFormat) return AVIERR_BADFORMAT;
  const BITMAPINFOHEADER& lFormat = aStream->mFormat;
  const int lWidth = static_cast<int>(lFormat.biWidth);
  const int lHeight = static_cast<int>(std::abs(lFormat.biHeight));
  // DIB rows are padded to four bytes: 5 pixels of 24 bits take 15 bytes, and (15 + 3) / 4 * 4
  // gives 16. At the largest accepted size a frame is 2^30 bytes, which still fits an int.
  const int lRow = (lWidth * lFormat.biBitCount / 8 + 3) / 4 * 4;
  if (aSize < lRow * lHeight) return AVIERR_BADPARAM;
  if (aStream->mFile->mFailed) return AVIERR_FILEWRITE;
  HRESULT lResult = WriteHeader(*aStream->mFile);
  if (lResult != AVIERR_OK) return lResult;
  // The encoder may still hold the previous frame's buffer; this gives the frame a buffer of its
  // own before the pixels are overwritten.
  if (av_frame_make_writable(aStream->mFrame) < 0) return AVIERR_MEMORY;
  // A DIB with a positive height lies bottom-up: read it from its last row backwards.
  const auto* lBytes = static_cast<const uint8_t*>(aBuffer);
  const uint8_t* lSource[1] = {lFormat.biHeight > 0 ? lBytes + static_cast<size_t>(lRow) * (lHeight - 1) : lBytes};
  // For three rows of 16 bytes stored bottom-up, reading starts at offset 32 and steps by -16.
  const int lStride[1] = {lFormat.biHeight > 0 ? -lRow : lRow};
  sws_scale(aStream->mScaler, lSource, lStride, 0, lHeight, aStream->mFrame->data, aStream->mFrame->linesize);
  aStream->mFrame->pts = aStart;
  if (avcodec_send_frame(aStream->mEncoder, aStream->mFrame) < 0) return AVIERR_INTERNAL;
  lResult = Drain(*aStream);
  if (lResult != AVIERR_OK) {
    aStream->mFile->mFailed = true;
    return lResult;
  }
  if (aSamplesWritten != nullptr) *aSamplesWritten = 1;
  // Reports the caller's input size, not the compressed size.
  if (aBytesWritten != nullptr) *aBytesWritten = aSize;
  return AVIERR_OK;
}

ULONG AVIStreamRelease(PAVISTREAM aStream) {
  if (aStream == nullptr) return 0;
  if (--aStream->mReferences > 0) return aStream->mReferences;
  if (aStream->mEncoder != nullptr) {
    // The frames the encoder still holds go to the file before it closes.
    if (aStream->mFile->mHeaderWritten && !aStream->mFile->mFailed && avcodec_send_frame(aStream->mEncoder, nullptr) >= 0) {
      // The null frame sent above puts the encoder into flushing, so Drain now runs until its
      // end-of-stream result. This has to precede FreeEncoder, which discards whatever is left.
      if (Drain(*aStream) != AVIERR_OK) aStream->mFile->mFailed = true;
    }
    FreeEncoder(*aStream);
  }
  // The file survives this call even if the source goes, because this stream gives up its own file
  // reference afterwards.
  if (aStream->mSource != nullptr) AVIStreamRelease(aStream->mSource);
  // The muxer keeps its stream; the file's trailer is written when the file goes.
  ReleaseFile(aStream->mFile);
  delete aStream;
  return 0;
}
