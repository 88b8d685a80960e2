#pragma once
// The outside links the app may open: the store pages of itself and of the promoted apps,
// and the privacy policy. Only configured links open (app/app_config.h); anything else is
// refused with a log line, so nothing from a scene or a tap can point the device elsewhere.
#include <string>

namespace pr {

// "market://details?id=" + storeId.
std::string StoreLink(const std::string& storeId);

// Opens the store page of the app's own package id or of a promotion's store id. On a
// device without a store app the page opens on the web (the configured prefix + id).
// False when refused.
bool OpenStorePage(const std::string& storeId);

// Opens the configured privacy address, which must be https://. False when refused.
bool OpenPrivacyPolicy();

// Store ids hold only letters, digits, '.' and '_' (and are not empty).
bool IsValidStoreId(const std::string& storeId);

}  // namespace pr
