#pragma once
// Texts in the device's language. For now only the language code the screenshot tool puts
// into its file names; the tables and lookups come with the text service.
#include <string>

#include "app/singleton.h"

namespace pr {

class Language : public Singleton<Language> {
 public:
  // A language code that nothing sets; it stays empty.
  static inline std::string enabledLangCode;
};

}  // namespace pr
