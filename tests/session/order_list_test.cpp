/*
 * Checks TOrderList alone: the exact lines its adders build, OrderAt's bounds, ClearOrders, and
 * InsertEntrySequence, which puts "+++" and "a" before the entry at OrderIndex without moving the
 * index. ListOf fills a list through AddOrder and then sets OrderIndex directly, so indexes
 * outside the list can be tried.
 */
#include "session/OrderList.h"

#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

#include "support/Gbk.h"

namespace dtu {
namespace {

using Lines = std::vector<std::string>;

const std::string kEntryE = "AT+E?\r\n";

TOrderList ListOf(const Lines& lines, std::int32_t index) {
  TOrderList list;
  for (const auto& line : lines) list.AddOrder(line);
  list.OrderIndex = index;
  return list;
}

TEST(OrderList, AddersAppendExactLines) {
  TOrderList list;
  list.AddQuery(TCmd::VER);
  list.AddSet(TCmd::SOCKATO, "5");
  list.AddSet("SOCKA", "TCP,1.2.3.4,8000");
  list.AddSet("APN", "CMNET,,");
  list.AddSet(TCmd::REGDT, Gbk("注册 包"));
  list.AddAtLine("E?");
  list.AddOrder("+++");
  list.AddOrder("+++");  // duplicates stay
  // AddQuery ends in ?, AddSet joins name and value with =, AddAtLine prefixes AT+, all three
  // adding CR LF; AddOrder keeps its text as given, and values, GBK bytes included, pass verbatim.
  const Lines expected = {
      "AT+VER?\r\n",
      "AT+SOCKATO=5\r\n",
      "AT+SOCKA=TCP,1.2.3.4,8000\r\n",
      "AT+APN=CMNET,,\r\n",
      "AT+REGDT=" + Gbk("注册 包") + "\r\n",
      kEntryE,
      "+++",
      "+++",
  };
  EXPECT_EQ(list.Entries(), expected);
  EXPECT_EQ(list.OrderCount(), 8);
  for (std::int32_t i = 0; i < list.OrderCount(); ++i) EXPECT_EQ(list.OrderAt(i), expected[static_cast<size_t>(i)]);
}

TEST(OrderList, OrderAtOutsideTheListIsEmpty) {
  const TOrderList list = ListOf({"x", "y"}, 0);
  // Negative, just-past and extreme indexes all give an empty line.
  for (std::int32_t i : {-1, 2, 3, INT32_MAX, INT32_MIN}) EXPECT_EQ(list.OrderAt(i), "") << i;
}

TEST(OrderList, ClearOrdersEmptiesAndResetsIndex) {
  TOrderList list = ListOf({"x", "y"}, 5);
  list.ClearOrders();
  EXPECT_EQ(list.OrderCount(), 0);
  EXPECT_EQ(list.OrderIndex, 0);
  EXPECT_EQ(list.OrderAt(0), "");
}

TEST(OrderList, InsertEntrySequenceBeforeTheEntryInProgress) {
  struct Case {
    const char* what;
    Lines before;
    std::int32_t index;
    Lines after;
  };
  // Only an exact "+++" or "a" at the index counts as the sequence (at "a" only "+++" is added
  // before it); "+++\r\n" does not. An empty list or an index outside the list changes nothing.
  const Case cases[] = {
      {"plain entry", {"A", kEntryE}, 1, {"A", "+++", "a", kEntryE}},
      {"first entry", {kEntryE}, 0, {"+++", "a", kEntryE}},
      {"after an earlier sequence", {"+++", "a", kEntryE}, 2, {"+++", "a", "+++", "a", kEntryE}},
      {"entry in progress is +++", {"+++", "a", kEntryE}, 0, {"+++", "a", kEntryE}},
      {"entry in progress is a", {"+++", "a", kEntryE}, 1, {"+++", "+++", "a", kEntryE}},
      {"near misses are not the sequence", {"+++\r\n", "A"}, 0, {"+++", "a", "+++\r\n", "A"}},
      {"empty list", {}, 0, {}},
      {"index past the end", {"+++", "a", kEntryE}, 3, {"+++", "a", kEntryE}},
      {"index far past the end", {kEntryE}, INT32_MAX, {kEntryE}},
      {"negative index", {kEntryE}, -1, {kEntryE}},
  };
  for (const auto& c : cases) {
    TOrderList list = ListOf(c.before, c.index);
    list.InsertEntrySequence();
    EXPECT_EQ(list.Entries(), c.after) << c.what;
    EXPECT_EQ(list.OrderIndex, c.index) << c.what;
  }
}

// The second call finds "+++" at the index and adds nothing.
TEST(OrderList, InsertEntrySequenceTwiceInsertsOnce) {
  TOrderList list = ListOf({"A", kEntryE}, 1);
  list.InsertEntrySequence();
  list.InsertEntrySequence();
  EXPECT_EQ(list.Entries(), (Lines{"A", "+++", "a", kEntryE}));
  EXPECT_EQ(list.OrderAt(list.OrderIndex), "+++");
}

}  // namespace
}  // namespace dtu
