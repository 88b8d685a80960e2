/*
 * Loads the string table for a chosen language, falls back to English when no table can be read,
 * and offers lookups, character listings and case mapping over the result. A request passes
 * through MapLanguage and SelectUnit, then the XML text goes through ParseTable and InnerText into
 * a key-to-text map. SetLanguage replaces Strings before it raises OnChangeLanguage, so a listener
 * that calls GetString reads the new texts. The listings walk UTF-8 by code point, and the case
 * helpers map one code point to exactly one other.
 */
#include "app/language.h"

#include <pugixml.hpp>

#include <algorithm>
#include <cstdint>
#include <unordered_set>

#include "platform/base/log.h"
#include "platform/data/register.h"
#include "platform/data/resources.h"
#include "platform/ui/controls.h"
#include "platform/ui/text.h"
#include "platform/base/utf8.h"

namespace pr {

namespace {

// ---- case mapping ----

// Blocks where capital and small letters alternate: the capital sits at the even code
// point (upperParity 0) or at the odd one (1).
struct AlternatingBlock {
  uint32_t first, last;
  uint32_t upperParity;
};
// Each range starts on a capital and ends on a small letter, so the c - 1 and c + 1 steps in
// UpperOf and LowerOf never leave the block. A new range must keep this.
constexpr AlternatingBlock kAlternating[] = {
    {0x100, 0x12F, 0},   {0x132, 0x137, 0},   {0x139, 0x148, 1},   {0x14A, 0x177, 0},
    {0x179, 0x17E, 1},   {0x1A0, 0x1A5, 0},   {0x1AF, 0x1B0, 1},   {0x1CD, 0x1DC, 1},
    {0x1DE, 0x1EF, 0},   {0x1F4, 0x1F5, 0},   {0x1F8, 0x21F, 0},   {0x222, 0x233, 0},
    {0x460, 0x481, 0},   {0x48A, 0x4BF, 0},   {0x4C1, 0x4CE, 1},   {0x4D0, 0x52F, 0},
    {0x1E00, 0x1E95, 0}, {0x1EA0, 0x1EFF, 0},
};

// Pairs outside the regular blocks: {capital, small}.
constexpr uint32_t kPairs[][2] = {
    {0x178, 0xFF},   // Ÿ ÿ
    {0x18F, 0x259},  // Ə ə
    {0x386, 0x3AC},  // Ά ά
    {0x38C, 0x3CC},  // Ό ό
    {0x4C0, 0x4CF},  // Ӏ ӏ
};

bool InRange(uint32_t c, uint32_t first, uint32_t last) { return c >= first && c <= last; }

// Fixed offsets come first, then the single pairs, then the alternating blocks. For example, 0x101
// is odd in a block with parity 0, so it becomes 0x100, while 0x13A is even in a block with parity
// 1 and becomes 0x139.
uint32_t UpperOf(uint32_t c) {
  if (InRange(c, 'a', 'z')) return c - 32;
  if (c < 0x80) return c;
  // 0xF7 is the division sign; subtracting 32 would turn it into the multiplication sign 0xD7.
  if (InRange(c, 0xE0, 0xFE) && c != 0xF7) return c - 32;
  if (c == 0xB5) return 0x39C;   // micro sign → Μ
  if (c == 0x131) return 'I';    // dotless ı
  if (c == 0x17F) return 'S';    // long s
  // Must precede the range below, which includes 0x3C2 and would map it to the unassigned 0x3A2.
  if (c == 0x3C2) return 0x3A3;  // final sigma
  if (InRange(c, 0x3B1, 0x3CB)) return c - 32;
  if (InRange(c, 0x3AD, 0x3AF)) return c - 37;
  if (InRange(c, 0x3CD, 0x3CE)) return c - 63;
  if (InRange(c, 0x430, 0x44F)) return c - 32;
  if (InRange(c, 0x450, 0x45F)) return c - 80;
  for (const auto& p : kPairs)
    if (c == p[1]) return p[0];
  for (const AlternatingBlock& b : kAlternating)
    if (InRange(c, b.first, b.last)) return (c & 1) == b.upperParity ? c : c - 1;
  return c;
}

// The inverse of UpperOf only for regular pairs: final sigma, for instance, goes up to 0x3A3 and
// comes back down as the ordinary sigma 0x3C3.
uint32_t LowerOf(uint32_t c) {
  if (InRange(c, 'A', 'Z')) return c + 32;
  if (c < 0x80) return c;
  if (InRange(c, 0xC0, 0xDE) && c != 0xD7) return c + 32;
  if (c == 0x130) return 'i';     // dotted İ
  if (c == 0x1E9E) return 0xDF;   // capital sharp s
  // 0x3A2 is an unassigned gap among the Greek capitals and stays as it is.
  if (InRange(c, 0x391, 0x3AB) && c != 0x3A2) return c + 32;
  if (InRange(c, 0x388, 0x38A)) return c + 37;
  if (InRange(c, 0x38E, 0x38F)) return c + 63;
  if (InRange(c, 0x410, 0x42F)) return c + 32;
  if (InRange(c, 0x400, 0x40F)) return c + 80;
  for (const auto& p : kPairs)
    if (c == p[0]) return p[1];
  for (const AlternatingBlock& b : kAlternating)
    if (InRange(c, b.first, b.last)) return (c & 1) == b.upperParity ? c + 1 : c;
  return c;
}

std::string MapCase(std::string_view s, uint32_t (*map)(uint32_t)) {
  std::string out;
  out.reserve(s.size());
  for (size_t i = 0; i < s.size();) AppendUtf8(out, map(NextCodePoint(s, i)));
  return out;
}

// ---- tables ----

// The text of every character-data node under `node`, in document order (walked without
// recursion, so deep markup cannot exhaust the stack).
std::string InnerText(pugi::xml_node node) {
  std::string out;
  pugi::xml_node n = node.first_child();
  // An element without children gives a null first child, so the loop is skipped and the result is
  // empty.
  while (n && n != node) {
    if (n.type() == pugi::node_pcdata || n.type() == pugi::node_cdata) out += n.value();
    if (n.first_child()) {
      n = n.first_child();
      continue;
    }
    while (n != node && !n.next_sibling()) n = n.parent();
    // The climb above stops at the first ancestor with a next sibling, or at the starting node. In
    // the second case n stays equal to node and the loop ends, so siblings of the entry itself are
    // never read.
    if (n != node) n = n.next_sibling();
  }
  return out;
}

}  // namespace

// ---- Language ----

void Language::Awake() {
  Instantiate();
  SetLanguage(SystemLanguage());
}

int Language::MapLanguage(int language) {
  // Resolved before the switch so that a device set to Ukrainian or a Chinese script is redirected
  // like an explicit request.
  if (language == lang::Unknown) language = SystemLanguage();
  switch (language) {
    case lang::Ukrainian:
      return lang::Russian;
    case lang::ChineseSimplified:
    case lang::ChineseTraditional:
      return lang::Chinese;
    default:
      return language;
  }
}

// The loop doesn't stop at a match, because the remaining buttons still need setting. With no
// match every button ends up enabled.
int Language::SelectUnit(int language) {
  int found = -1;
  for (size_t i = 0; i < LanguageUnits.size(); ++i) {
    const LanguageUnit& unit = LanguageUnits[i];
    const bool match = unit.language == language;
    if (match) found = static_cast<int>(i);
    if (Button* b = unit.button.get()) b->interactable = !match;
  }
  return found;
}

void Language::SetLanguage(int newLanguage) {
  int target = MapLanguage(newLanguage);
  std::string text, path;
  // Runs at most twice: a failed first choice switches target to English, and a failure with
  // English returns. A language without a unit falls through silently; only a failed read logs a
  // warning.
  for (;;) {
    currentLanguageUnit = SelectUnit(target);
    if (const LanguageUnit* unit = currentUnit(); unit && !unit->xml_file.empty()) {
      path = Resources::AssetPath(unit->xml_file);
      std::string why;
      if (Resources::ReadText(path, text, kMaxTableBytes, &why)) break;
      LogWarning("[MyLog] missing language table " + path + " (" + why + ")");
    }
    // On this exit the event isn't raised and the label keeps its old text.
    if (target == lang::English) {
      // Nothing left to fall back to.
      Strings = Table{};
      LogError("[MyLog] no English language table to fall back to");
      return;
    }
    target = lang::English;
  }

  Table table;
  // A file that was read but doesn't parse gets no English fallback: ParseTable leaves the table
  // empty, Strings becomes empty too, and listeners aren't told.
  const bool loaded = ParseTable(text, table);
  Strings = std::move(table);
  if (loaded) {
    OnChangeLanguage.Raise();
  } else {
    LogWarning("[MyLog] no Translation in file");
    LogWarning("[MyLog] the language table that failed is " + QuoteForLog(path));
  }
  // Set after the listeners have run, and also when parsing failed, since the unit is still the
  // selected one.
  if (Text* label = currentLanguage.get())
    if (const LanguageUnit* unit = currentUnit()) label->text = unit->name;
}

// The index is a public field, so it is checked on every call. The pointer leads into
// LanguageUnits and is invalid once that vector reallocates.
const Language::LanguageUnit* Language::currentUnit() const {
  if (currentLanguageUnit < 0 || static_cast<size_t>(currentLanguageUnit) >= LanguageUnits.size())
    return nullptr;
  return &LanguageUnits[static_cast<size_t>(currentLanguageUnit)];
}

std::optional<std::string> Language::GetString(const std::string& name) const {
  const auto it = Strings.find(name);
  if (it == Strings.end()) {
    Log("[MyLog] ContainsKey null - " + name);
    return std::nullopt;
  }
  // Returns a copy, which stays valid when a later SetLanguage replaces the table.
  return it->second;
}

void Language::PrintAllWords() const {
  std::string words = "[MyLog] Words:\n";
  for (const auto& [key, value] : Strings) words += value + "\n";
  Log(words);
}

void Language::PrintAllCharacters(bool uppercase) const {
  // Duplicates are removed before the case mapping, so a table with both "a" and "A" lists "A"
  // twice once upper-cased.
  const std::string chars = DistinctCharacters(Strings);
  Log("[MyLog] Uniq chars:\n" + (uppercase ? chars : ToUpper(chars)));
}

void Language::PrintAllChars(int id, std::string xml_path, std::string type) {
  const std::string chars = DistinctCharacters(GetHashtable(id, xml_path));
  if (type == "original") {
    Log("[MyLog] Uniq chars:\n" + chars);
  } else if (type == "upper") {
    Log("[MyLog] UNIQUE CHARS:\n" + ToUpper(chars));
  } else if (type == "lower") {
    Log("[MyLog] uniq chars:\n" + ToLower(chars));
  }
}

Language::Table Language::GetHashtable(int, const std::string&) { return Table{}; }

bool Language::ParseTable(std::string_view xml, Table& out) {
  out.clear();
  pugi::xml_document doc;
  // Whitespace-only text is kept: "<b>big</b> <i>cat</i>" flattens to "big cat".
  const pugi::xml_parse_result result =
      doc.load_buffer(xml.data(), xml.size(), pugi::parse_default | pugi::parse_ws_pcdata);
  // The output was cleared at the start, so both failure returns leave it empty rather than
  // holding the previous table.
  if (!result) return false;
  const pugi::xml_node translation = doc.document_element().child("Translation");
  if (!translation) return false;
  for (pugi::xml_node entry = translation.first_child(); entry; entry = entry.next_sibling()) {
    // Skips comments and the whitespace between entries, which parse_ws_pcdata keeps as text
    // nodes. The element's own name isn't checked.
    if (entry.type() != pugi::node_element) continue;
    // A repeated name keeps the later text.
    out[entry.attribute("name").value()] = InnerText(entry);
  }
  return true;
}

std::string Language::DistinctCharacters(const Table& table) {
  std::string out;
  std::unordered_set<uint32_t> seen;
  for (const auto& [key, value] : table)
    for (size_t i = 0; i < value.size();) {
      const uint32_t cp = NextCodePoint(value, i);
      // The second member of insert's result is true only on first sight, so values "abba" and
      // "cab" give "abc".
      if (seen.insert(cp).second) AppendUtf8(out, cp);
    }
  return out;
}

std::string Language::ToUpper(std::string_view utf8) { return MapCase(utf8, UpperOf); }
std::string Language::ToLower(std::string_view utf8) { return MapCase(utf8, LowerOf); }

PR_REGISTER_RECORD(Language::LanguageUnit) {
  t.Field("name", &Language::LanguageUnit::name);
  t.Field("language", &Language::LanguageUnit::language);
  t.Field("xml_file", &Language::LanguageUnit::xml_file);
  t.Field("font_asset", &Language::LanguageUnit::font_asset);
  t.Field("button", &Language::LanguageUnit::button);
}

// currentLanguageUnit and Strings are not registered here; SetLanguage sets both at run time.
PR_REGISTER_COMPONENT(Language) {
  t.Field("LanguageUnits", &Language::LanguageUnits);
  t.Field("currentLanguage", &Language::currentLanguage);
  t.Op("SetLanguage", &Language::SetLanguage);
  t.Op("PrintAllWords", &Language::PrintAllWords);
  t.Op("PrintAllCharacters", &Language::PrintAllCharacters);
}

}  // namespace pr
