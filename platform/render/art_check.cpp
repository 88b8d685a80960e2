/*
 * Loads an art file's bytes under the size limit and tests bytes for being a whole SVG document,
 * stopping at the first check that fails.
 */
#include "platform/render/art_check.h"

#include <pugixml.hpp>

#include <cstring>
#include <optional>

#include "platform/device/storage.h"

namespace pr {

bool ReadArtFile(const std::string& path, std::string& bytes, std::string& why) {
  std::optional<std::string> text = ReadFileText(path, kMaxArtBytes, &why);
  // On failure `bytes` keeps whatever it held before the call.
  if (!text) return false;
  bytes = std::move(*text);
  return true;
}

bool CheckSvgDocument(std::string_view bytes, std::string& why) {
  if (const size_t nul = bytes.find('\0'); nul != std::string_view::npos) {
    why = "a NUL byte at offset " + std::to_string(nul) + ": the file is corrupt";
    return false;
  }
  pugi::xml_document doc;
  const pugi::xml_parse_result parsed =
      doc.load_buffer(bytes.data(), bytes.size(), pugi::parse_default, pugi::encoding_utf8);
  if (!parsed) {
    why = std::string("not well-formed XML at byte ") + std::to_string(parsed.offset) + " (" +
          parsed.description() + "): the file is cut short or corrupt";
    return false;
  }
  const char* root = doc.document_element().name();
  // A namespace prefix is skipped, so a root named `svg:svg` passes just as `svg` does; what
  // follows the last colon must match exactly, case included.
  const char* colon = std::strrchr(root, ':');
  if (std::strcmp(colon ? colon + 1 : root, "svg") != 0) {
    why = "the root element is not <svg>";
    return false;
  }
  return true;
}

}  // namespace pr
