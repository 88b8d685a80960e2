#pragma once
// Readable class names for log lines: the unqualified name of a type ("SoundController",
// not "pr::app::SoundController" or a mangled symbol).
#include <string>
#include <typeinfo>

namespace pr {

std::string ShortTypeName(const std::type_info& type);

template <class T>
const std::string& ShortTypeName() {
  static const std::string name = ShortTypeName(typeid(T));
  return name;
}

}  // namespace pr
