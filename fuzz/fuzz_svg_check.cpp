// Feeds arbitrary bytes to the front check of SVG art. Whatever it passes must be a document
// the decoder may see: no NUL byte and an svg element.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "platform/render/art_check.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  std::string why;
  const bool ok = pr::CheckSvgDocument(bytes, why);
  if (!ok && why.empty()) std::abort();  // a refusal always says why
  if (ok && (bytes.find('\0') != std::string_view::npos || bytes.find("svg") == std::string_view::npos))
    std::abort();
  return 0;
}
