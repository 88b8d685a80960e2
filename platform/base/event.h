#pragma once
// A multicast event: listeners run in subscription order. Subscribing returns a token;
// dropping or resetting the token unsubscribes. Handlers may subscribe or unsubscribe while
// the event is raised (they take effect from the next raise). Static events of a class
// (drag-and-place, the language change) are this type.
//
//   static inline Event<SceneObject*> PlaceComplete;
//   Event<SceneObject*>::Subscription s = PlaceComplete.Subscribe([](SceneObject* o) {...});
#include <algorithm>
#include <functional>
#include <utility>
#include <vector>

namespace pr {

template <class... Args>
class Event {
 public:
  using Handler = std::function<void(Args...)>;

  class Subscription {
   public:
    Subscription() = default;
    Subscription(Subscription&& o) noexcept
        : event_(std::exchange(o.event_, nullptr)), id_(o.id_) {}
    Subscription& operator=(Subscription&& o) noexcept {
      if (this != &o) {
        Reset();
        event_ = std::exchange(o.event_, nullptr);
        id_ = o.id_;
      }
      return *this;
    }
    Subscription(const Subscription&) = delete;
    Subscription& operator=(const Subscription&) = delete;
    ~Subscription() { Reset(); }
    void Reset() {
      if (!event_) return;
      auto& h = event_->handlers_;
      h.erase(std::remove_if(h.begin(), h.end(), [&](const auto& p) { return p.first == id_; }),
              h.end());
      event_ = nullptr;
    }
    explicit operator bool() const { return event_ != nullptr; }

   private:
    friend class Event;
    Subscription(Event* e, int id) : event_(e), id_(id) {}
    Event* event_ = nullptr;
    int id_ = 0;
  };

  [[nodiscard]] Subscription Subscribe(Handler handler) {
    const int id = nextId_++;
    handlers_.emplace_back(id, std::move(handler));
    return Subscription(this, id);
  }

  // Calls every subscriber in subscription order; nothing without subscribers.
  void Raise(Args... args) const {
    if (handlers_.empty()) return;
    // A copy, so handlers may subscribe and unsubscribe while it runs.
    const auto handlers = handlers_;
    for (const auto& entry : handlers)
      if (entry.second) entry.second(args...);
  }

  size_t subscriberCount() const { return handlers_.size(); }

 private:
  std::vector<std::pair<int, Handler>> handlers_;
  int nextId_ = 1;
};

}  // namespace pr
