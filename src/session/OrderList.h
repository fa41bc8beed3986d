#pragma once
// The ordered list of lines the sequencer sends one reply at a time.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "vocab/Vocabulary.h"

namespace dtu {

class TOrderList {
 public:
  // Index of the entry last sent whose reply is awaited. Only ever incremented
  // by the sequencer; may run past the end, where OrderAt gives empty text.
  std::int32_t OrderIndex = 0;

  void ClearOrders();
  void AddOrder(std::string_view line);
  void AddAtLine(std::string_view body);
  void AddQuery(TCmd cmd);
  void AddSet(std::string_view name, std::string_view value);
  void AddSet(TCmd cmd, std::string_view value);
  std::string OrderAt(std::int32_t i) const;
  std::int32_t OrderCount() const;

  // Puts "+++" and "a" in front of the entry in progress (see the .cpp).
  void InsertEntrySequence();

  const std::vector<std::string>& Entries() const { return entries_; }

 private:
  std::vector<std::string> entries_;
};

}  // namespace dtu
