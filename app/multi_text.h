#pragma once
// A label whose text comes from the language table: before_string + the text for text_key
// + after_string, in the current language's font, refreshed whenever the language changes
// while the label is enabled and each time it is enabled again.
#include <string>

#include "app/language.h"

namespace pr {

class Text;

class MultiText : public Component {
 public:
  std::string text_key;
  std::string before_string;
  std::string after_string;
  bool log = false;
  // The label on the same object (found in Awake).
  Ref<Text> thisText;

  void Awake() override;
  void OnEnable() override;
  void OnDisable() override;
  void OnDestroy() override;

  void OnLangChanged() { RefreshText(); }
  // Sets the font and text from the current language; a missing key keeps the text.
  void RefreshText();

 private:
  Language::ChangeEvent::Subscription subscription_;
};

}  // namespace pr
