#include "session/OrderList.h"

#include <iterator>

#include "session/AtLines.h"

namespace dtu {

void TOrderList::ClearOrders() {
  entries_.clear();
  OrderIndex = 0;
}

void TOrderList::AddOrder(std::string_view line) { entries_.emplace_back(line); }

void TOrderList::AddAtLine(std::string_view body) { entries_.push_back(BareLine(body)); }

void TOrderList::AddQuery(TCmd cmd) { entries_.push_back(QueryLine(cmd)); }

void TOrderList::AddSet(std::string_view name, std::string_view value) { entries_.push_back(SetLine(name, value)); }

void TOrderList::AddSet(TCmd cmd, std::string_view value) { AddSet(CmdName(cmd), value); }

std::string TOrderList::OrderAt(std::int32_t i) const {
  if (i < 0 || i >= OrderCount()) return {};
  return entries_[static_cast<size_t>(i)];
}

std::int32_t TOrderList::OrderCount() const { return static_cast<std::int32_t>(entries_.size()); }

// Makes the next send of entry OrderIndex re-enter the configuration state
// first: "+++" then "a" go in front of it, unless "+++" is already the entry
// in progress. OrderIndex stays and so designates the "+++".
void TOrderList::InsertEntrySequence() {
  // With no entry in progress there is nothing to repeat.
  if (OrderIndex < 0 || OrderIndex >= OrderCount()) return;
  if (OrderAt(OrderIndex) == EntryPlus) return;
  const auto at = entries_.begin() + OrderIndex;
  entries_.emplace(at, EntryPlus);
  if (OrderAt(OrderIndex + 1) != EntryA) {
    entries_.emplace(entries_.begin() + OrderIndex + 1, EntryA);
  }
}

}  // namespace dtu
