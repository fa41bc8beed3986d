/*
 * Registers each control with its owner list when it is built, finds controls by name, and keeps
 * the observers that Notify calls in subscription order.
 */
#include "form/Control.h"

namespace dtu {

// This is a linear search in creation order: the first control with the name is returned, or
// nullptr when none has it.
TControl* TControlList::Find(std::string_view name) const {
  for (TControl* control : controls_) {
    if (control->Name() == name) return control;
  }
  return nullptr;
}

TControl::TControl(TControlList& owner, std::string name, TControlKind kind, int tag)
    : name_(std::move(name)), kind_(kind), tag_(tag) {
  owner.Add(this);
}

int TControl::Subscribe(TObserver observer) {
  // Ids start at 1 and are never reused.
  const int id = nextObserverId_++;
  observers_.emplace_back(id, std::move(observer));
  return id;
}

void TControl::Unsubscribe(int id) {
  std::erase_if(observers_, [id](const auto& entry) { return entry.first == id; });
}

void TControl::Notify(TAspect aspect) {
  // A copy, so that an observer may subscribe or unsubscribe while it runs.
  const auto observers = observers_;
  for (const auto& entry : observers) entry.second(aspect);
}

}  // namespace dtu
