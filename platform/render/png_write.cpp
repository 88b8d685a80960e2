/*
 * Encodes an SDL surface as PNG in memory, then optionally writes the bytes to a file. EncodePng
 * hands SDL_image a custom stream whose callbacks append to the caller's vector, and
 * SavePngChecked passes the finished bytes to storage. Both report failure through their result
 * and a reason in `why`.
 */
#include "platform/render/png_write.h"

#include <SDL.h>
#include <SDL_image.h>

#include <cstdio>
#include <new>

#include "platform/device/storage.h"

namespace pr {
namespace {

// An SDL stream that appends what is written to a vector.
struct Sink {
  std::vector<uint8_t>* out;
  bool failed = false;
};

size_t SinkWrite(SDL_RWops* rw, const void* data, size_t size, size_t count) {
  auto* sink = static_cast<Sink*>(rw->hidden.unknown.data1);
  const auto* bytes = static_cast<const uint8_t*>(data);
  // The exception is caught here because it must not unwind through the C code that calls this;
  // the flag carries the failure to EncodePng.
  try {
    sink->out->insert(sink->out->end(), bytes, bytes + size * count);
  } catch (const std::bad_alloc&) {
    sink->failed = true;
    return 0;
  }
  return count;
}

Sint64 SinkSize(SDL_RWops* rw) {
  return static_cast<Sint64>(static_cast<Sink*>(rw->hidden.unknown.data1)->out->size());
}

Sint64 SinkSeek(SDL_RWops* rw, Sint64 offset, int whence) {
  // Only telling where the end is: the encoder writes straight through.
  const Sint64 size = SinkSize(rw);
  // With nothing ever moved, the current position and the end are both the vector's size.
  if ((whence == RW_SEEK_CUR || whence == RW_SEEK_END) && offset == 0) return size;
  SDL_SetError("the PNG buffer cannot seek");
  return -1;
}

size_t SinkRead(SDL_RWops*, void*, size_t, size_t) { return 0; }

int SinkClose(SDL_RWops* rw) {
  SDL_FreeRW(rw);
  return 0;
}

}  // namespace

bool EncodePng(SDL_Surface* surface, std::vector<uint8_t>& out, std::string& why) {
  out.clear();
  if (!surface) {
    why = "no picture";
    return false;
  }
  SDL_RWops* rw = SDL_AllocRW();
  if (!rw) {
    why = SDL_GetError();
    return false;
  }
  Sink sink{&out};
  rw->type = SDL_RWOPS_UNKNOWN;
  rw->hidden.unknown.data1 = &sink;
  rw->size = SinkSize;
  rw->seek = SinkSeek;
  rw->read = SinkRead;
  rw->write = SinkWrite;
  rw->close = SinkClose;
  // The last argument makes SDL_image close the stream, which frees rw through SinkClose, so rw
  // must not be touched afterwards.
  const int rc = IMG_SavePNG_RW(surface, rw, 1);
  if (rc != 0 || sink.failed || out.empty()) {
    why = sink.failed ? "out of memory" : (rc != 0 ? SDL_GetError() : "nothing was encoded");
    return false;
  }
  return true;
}

bool SavePngChecked(SDL_Surface* surface, const std::string& path, std::string& why) {
  std::vector<uint8_t> bytes;
  // Encoding finishes before the path is touched, so a failed encode leaves an existing file as it
  // was.
  if (!EncodePng(surface, bytes, why)) return false;
  if (WriteFileChecked(path, bytes, &why)) return true;
  // A partial picture must not stay behind under the name (unless it is no file, /dev/full).
  if (FileExists(path)) std::remove(path.c_str());
  return false;
}

}  // namespace pr
