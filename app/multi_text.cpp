/*
 * Keeps a label in step with the language table. Enabling subscribes to language changes and
 * refreshes at once, which catches up on a change made while the label was disabled.
 */
#include "app/multi_text.h"

#include "platform/base/log.h"
#include "platform/data/register.h"
#include "platform/ui/text.h"

namespace pr {

void MultiText::Awake() {
  // A label already assigned, for instance from scene data, is kept.
  if (!thisText) thisText = GetComponent<Text>();
}

void MultiText::OnEnable() {
  subscription_ = Language::OnChangeLanguage.Subscribe([this] { OnLangChanged(); });
  RefreshText();
}

void MultiText::OnDisable() { subscription_.Reset(); }

void MultiText::OnDestroy() { subscription_.Reset(); }

void MultiText::RefreshText() {
  const Language* language = Language::Instance();
  if (!language) return;
  Text* label = thisText.get();
  const Language::LanguageUnit* unit = language->currentUnit();
  // The font is set before the key is looked at, so a label with an empty or missing key still
  // gets the current language's font.
  if (label && unit) label->font = unit->font_asset;
  if (text_key.empty()) return;
  if (log) Log("[MyLog] RefreshText");
  const std::optional<std::string> value = language->GetString(text_key);
  if (!value || !label) return;
  label->text = before_string + *value + after_string;
}

PR_REGISTER_COMPONENT(MultiText) {
  t.Field("text_key", &MultiText::text_key);
  t.Field("before_string", &MultiText::before_string);
  t.Field("after_string", &MultiText::after_string);
  t.Field("log", &MultiText::log);
  t.Field("thisText", &MultiText::thisText);
  t.Op("RefreshText", &MultiText::RefreshText);
  t.Op("OnLangChanged", &MultiText::OnLangChanged);
}

}  // namespace pr
