/*
 * Turns a locale name into a language number by cutting it into tags, looking the first one up in
 * a table and, for Chinese, letting the later tags choose the variant. SystemLanguage feeds the
 * system's preferred locales through that lookup in order and stops at the first known language. A
 * pinned override is returned before the system is asked.
 */
#include "platform/device/locale.h"

#include <SDL.h>

#include <string>

namespace pr {

namespace {

std::optional<int>& Override() {
  static std::optional<int> value;
  return value;
}

std::string Lower(std::string_view s) {
  std::string out(s);
  for (char& c : out)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return out;
}

struct Known {
  const char* code;
  int language;
};

// ISO 639-1 codes, with the older ones some systems still report (iw, in).
constexpr Known kCodes[] = {
    {"af", lang::Afrikaans},  {"ar", lang::Arabic},        {"eu", lang::Basque},
    {"be", lang::Belarusian}, {"bg", lang::Bulgarian},     {"ca", lang::Catalan},
    {"zh", lang::Chinese},    {"cs", lang::Czech},         {"da", lang::Danish},
    {"nl", lang::Dutch},      {"en", lang::English},       {"et", lang::Estonian},
    {"fo", lang::Faroese},    {"fi", lang::Finnish},       {"fr", lang::French},
    {"de", lang::German},     {"el", lang::Greek},         {"he", lang::Hebrew},
    {"iw", lang::Hebrew},     {"hu", lang::Hungarian},     {"is", lang::Icelandic},
    {"id", lang::Indonesian}, {"in", lang::Indonesian},    {"it", lang::Italian},
    {"ja", lang::Japanese},   {"ko", lang::Korean},        {"lv", lang::Latvian},
    {"lt", lang::Lithuanian}, {"no", lang::Norwegian},     {"nb", lang::Norwegian},
    {"nn", lang::Norwegian},  {"pl", lang::Polish},        {"pt", lang::Portuguese},
    {"ro", lang::Romanian},   {"ru", lang::Russian},       {"hr", lang::SerboCroatian},
    {"sr", lang::SerboCroatian}, {"bs", lang::SerboCroatian}, {"sh", lang::SerboCroatian},
    {"sk", lang::Slovak},     {"sl", lang::Slovenian},     {"es", lang::Spanish},
    {"sv", lang::Swedish},    {"th", lang::Thai},          {"tr", lang::Turkish},
    {"uk", lang::Ukrainian},  {"vi", lang::Vietnamese},    {"hi", lang::Hindi},
};

// Chinese by script, else by region; plain Chinese when neither tells.
int ChineseVariant(std::string_view rest) {
  // The leftmost telling tag wins and unknown tags are skipped: "Hans-HK" is Simplified although
  // HK alone means Traditional.
  while (!rest.empty()) {
    const size_t end = rest.find_first_of("_-");
    const std::string tag = Lower(rest.substr(0, end));
    if (tag == "hans" || tag == "cn" || tag == "sg") return lang::ChineseSimplified;
    if (tag == "hant" || tag == "tw" || tag == "hk" || tag == "mo") return lang::ChineseTraditional;
    // Without this stop, npos + 1 would wrap to 0, nothing would be removed and the loop would
    // never end.
    if (end == std::string_view::npos) break;
    rest.remove_prefix(end + 1);
  }
  return lang::Chinese;
}

}  // namespace

int LanguageFromLocale(std::string_view locale) {
  // "ll_RR.charset@modifier": the charset and modifier say nothing of the language.
  locale = locale.substr(0, locale.find_first_of(".@"));
  // "pt_BR.UTF-8" is "pt_BR" by now and splits into the code "pt" and the rest "BR".
  const size_t split = locale.find_first_of("_-");
  const std::string code = Lower(locale.substr(0, split));
  const std::string_view rest =
      split == std::string_view::npos ? std::string_view{} : locale.substr(split + 1);
  for (const Known& k : kCodes) {
    // The whole code has to match, so "C", "POSIX" and an empty name all end as Unknown.
    if (code != k.code) continue;
    return k.language == lang::Chinese ? ChineseVariant(rest) : k.language;
  }
  return lang::Unknown;
}

int SystemLanguage() {
  if (Override()) return *Override();
  // Needs no SDL_Init: the desktop reads the environment, the browser its navigator.
  SDL_Locale* locales = SDL_GetPreferredLocales();
  int found = lang::Unknown;
  // The array ends at an entry with a null language, and the array itself is null when SDL has no
  // answer.
  for (const SDL_Locale* l = locales; l && l->language; ++l) {
    std::string name = l->language;
    // The country matters for Chinese: "zh" with "TW" becomes "zh_TW", which gives Traditional.
    if (l->country) name += std::string("_") + l->country;
    found = LanguageFromLocale(name);
    if (found != lang::Unknown) break;
  }
  SDL_free(locales);
  return found;
}

void SetSystemLanguageOverride(std::optional<int> language) { Override() = language; }

}  // namespace pr
