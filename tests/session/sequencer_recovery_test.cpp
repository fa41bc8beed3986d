// The recovery after a reply time-out, as far as its owner lets it run.
#include <string>
#include <vector>

#include "EngineFixture.h"

namespace dtu::test {
namespace {

using Lines = std::vector<std::string>;

TEST_F(EngineTest, ARefusedRecoveryLeavesTheRunWhereItStands) {
  int asked = 0;
  bool allow = true;
  sequencer.MayRecover = [&] {
    ++asked;
    return allow;
  };
  Load({"AT+VER?\r\n", "AT+E?\r\n"});
  sequencer.SendCurrentOrder();
  tmrRcv().Fire();
  EXPECT_EQ(asked, 1);
  EXPECT_EQ(port.Sent, (Lines{"AT+VER?\r\n", "+++"}));
  EXPECT_EQ(orders.OrderCount(), 4);

  // The module answers the entry sequence; the entry goes out again, guarded.
  dispatcher.Dispatch("a");
  dispatcher.Dispatch("+ok\r\n");
  ASSERT_EQ(port.Sent.back(), "AT+VER?\r\n");
  ASSERT_TRUE(tmrRcv().IsActive());
  allow = false;
  const std::size_t sent = port.Sent.size();
  tmrRcv().Fire();
  EXPECT_EQ(asked, 2);
  EXPECT_EQ(port.Sent.size(), sent) << port.Sent.back();
  EXPECT_EQ(orders.OrderCount(), 4);
  EXPECT_EQ(orders.OrderIndex, 2);
  EXPECT_FALSE(tmrRcv().IsActive());
}

}  // namespace
}  // namespace dtu::test
