// The port box: items keep the tty names Cfg.ini stores; descriptions ride
// along as item details; a background refresh keeps the selection by name.
#include <string>
#include <vector>

#include "form/FormFixture.h"
#include "form/PortBox.h"
#include "form/PortInfos.h"
#include "support/Gbk.h"

namespace dtu::test {
namespace {

using Texts = std::vector<std::string>;

Texts Details(const TComboBox& combo) {
  Texts details;
  for (int i = 0; i < combo.ItemCount(); ++i) details.push_back(combo.ItemDetail(i));
  return details;
}

using PortBoxTest = FormTest;

TEST_F(PortBoxTest, ItemsAreTtyNamesWithDescriptionsAsDetails) {
  TComboBox& com = form.cbbOpenCom;
  TPortInfo pty;
  pty.Path = "/tmp/rig/slot1";  // a port without a tty name shows its path
  pty.Target = "/dev/pts/4";
  FillPortList(form, {Uart("ttyS0"), Usb("ttyUSB0", "USB串口"), pty});
  EXPECT_EQ(com.Items(), (Texts{"ttyS0", "ttyUSB0", "/tmp/rig/slot1"}));
  // The system's UTF-8 strings become the form's GBK.
  EXPECT_EQ(Details(com), (Texts{"serial8250 (platform)", Gbk("USB串口 (1a86:7523)"), "link to /dev/pts/4"}));
  EXPECT_EQ(com.ItemIndex(), -1);

  // A typed path is added without a detail and keeps the others'.
  SelectPortName(form, "/dev/pts/9");
  EXPECT_EQ(com.Text(), "/dev/pts/9");
  EXPECT_EQ(Details(com), (Texts{"serial8250 (platform)", Gbk("USB串口 (1a86:7523)"), "link to /dev/pts/4", ""}));

  // Items without details: none of them has one.
  com.SetItems({"a", "b"});
  EXPECT_EQ(Details(com), (Texts{"", ""}));
  EXPECT_EQ(com.ItemDetail(7), "");
}

TEST_F(PortBoxTest, BackgroundRefreshKeepsTheSelectionByName) {
  TComboBox& com = form.cbbOpenCom;
  struct Case {
    const char* name;
    std::vector<TPortInfo> before, after;
    std::string selected;
    Texts items;
    std::string shown;
  };
  const std::vector<Case> cases = {
      {"a port came in front", {Uart("ttyS0"), Usb("ttyUSB0", "x")}, {Usb("ttyACM0", "y"), Uart("ttyS0"), Usb("ttyUSB0", "x")},
       "ttyUSB0", {"ttyACM0", "ttyS0", "ttyUSB0"}, "ttyUSB0"},
      {"the selected port went away: it stays, last",
       {Uart("ttyS0"), Usb("ttyUSB0", "x"), Usb("ttyUSB1", "z")}, {Uart("ttyS0"), Usb("ttyUSB1", "z")},
       "ttyUSB0", {"ttyS0", "ttyUSB1", "ttyUSB0"}, "ttyUSB0"},
      {"nothing selected stays so", {Uart("ttyS0")}, {Uart("ttyS0"), Usb("ttyUSB0", "x")}, "", {"ttyS0", "ttyUSB0"}, ""},
      {"a typed path stays selected", {Uart("ttyS0")}, {}, "/dev/pts/3", {"/dev/pts/3"}, "/dev/pts/3"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    com.SetItems({});
    FillPortList(form, c.before);
    if (!c.selected.empty()) SelectPortName(form, c.selected);
    RefreshPortList(form, c.after);
    EXPECT_EQ(com.Items(), c.items);
    EXPECT_EQ(com.Text(), c.shown);
  }

  // The port that went away gets its description back when it returns.
  com.SetItems({});
  FillPortList(form, {Usb("ttyUSB0", "x")});
  SelectPortName(form, "ttyUSB0");
  RefreshPortList(form, {});
  EXPECT_EQ(com.ItemDetail(0), "");
  RefreshPortList(form, {Usb("ttyUSB0", "x")});
  EXPECT_EQ(com.Items(), Texts{"ttyUSB0"});
  EXPECT_EQ(com.ItemDetail(0), "x (1a86:7523)");
  EXPECT_EQ(com.Text(), "ttyUSB0");
}

}  // namespace
}  // namespace dtu::test
