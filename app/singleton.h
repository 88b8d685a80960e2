#pragma once
// Per-type service lookup. A service derives from Singleton<Itself>; its creation-time
// step registers it, and Instance() finds it from anywhere. A registrant whose object was
// destroyed (its scene unloaded) reads as none, so the next lookup searches afresh and
// finds the new scene's service.
#include "platform/core/engine.h"
#include "platform/base/log.h"
#include "platform/core/object.h"
#include "platform/base/type_name.h"

namespace pr {

template <class T>
class Singleton : public Component {
 public:
  // The registered T, else the first active object of any loaded scene carrying a T
  // (a derived type counts), cached; nullptr when the scenes have none.
  static T* Instance() {
    if (T* t = instance_.get()) return t;
    Engine* engine = Engine::Current();
    T* found = engine ? engine->template FindObjectOfType<T>() : nullptr;
    instance_ = found;
    return found;
  }

  static bool Exists() { return Instance() != nullptr; }

  void Awake() override { Instantiate(); }

  // Registers this object's T unless another live one is registered already; the
  // duplicate stays as it is, only unregistered.
  bool Instantiate() {
    T* mine = this->template GetComponent<T>();
    T* current = instance_.get();
    if (current && current != mine) {
      LogWarning("[SingletonComponent] Instance already set for type " + ShortTypeName<T>());
      return false;
    }
    instance_ = mine;
    return true;
  }

 private:
  static inline Ref<T> instance_;
};

}  // namespace pr
