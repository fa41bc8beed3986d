/*
 * Checks serial port listing against a fake sysfs tree built in a temporary folder. AddTty makes
 * each tty folder, with an optional device link and type file. EnumSerialPorts on that root is
 * expected to keep only ttys that have a device link and a type other than 0, ordered by
 * NaturalLess.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "common/TempDir.h"
#include "serial/PortList.h"

namespace dtu {
namespace {

namespace fs = std::filesystem;

// A tty folder as sysfs shows it: `device` links to the hardware, serial-core
// ports also have `type` (0: no UART).
void AddTty(const test::TempDir& root, const std::string& name, bool withDevice, const char* type = nullptr) {
  const fs::path dir = fs::path(root.Path()) / name;
  fs::create_directories(dir);
  if (withDevice) {
    fs::create_directories(fs::path(root.Path()) / "hw" / name);
    // The link is relative, ../hw/<name>, so it resolves inside the temporary root wherever that
    // folder lives.
    fs::create_directory_symlink(fs::path("..") / "hw" / name, dir / "device");
  }
  if (type != nullptr) test::WriteFileBytes((dir / "type").string(), std::string(type) + "\n");
}

TEST(PortList, ListsRealSerialDevicesInNaturalOrder) {
  test::TempDir root;
  AddTty(root, "ttyUSB10", true);
  AddTty(root, "ttyS1", true, "0");  // legacy slot without a UART
  AddTty(root, "tty0", false);       // virtual console
  AddTty(root, "ttyUSB2", true);
  AddTty(root, "console", false);
  AddTty(root, "ttyS0", true, "4");
  AddTty(root, "ttyUSB0", true);
  AddTty(root, "ttyACM0", true);
  // ttyS31 has a device but type 0, so like ttyS1 it must be left out, while ttyS0 with type 4
  // stays.
  AddTty(root, "ttyS31", true, "0");

  // Natural order puts ttyUSB2 before ttyUSB10, where plain string order would put ttyUSB10 first.
  const std::vector<std::string> expected = {"ttyACM0", "ttyS0", "ttyUSB0", "ttyUSB2", "ttyUSB10"};
  EXPECT_EQ(EnumSerialPorts(root.Path()), expected);
}

TEST(PortList, MissingOrEmptyRootGivesNoPorts) {
  test::TempDir root;
  EXPECT_TRUE(EnumSerialPorts(root.Path()).empty());
  // A root that does not exist must also give an empty list rather than fail.
  EXPECT_TRUE(EnumSerialPorts(root.File("absent")).empty());
}

TEST(PortList, NaturalOrderComparesDigitRunsAsNumbers) {
  std::vector<std::string> names = {"ttyUSB10", "ttyUSB9", "ttyS0", "ttyUSB010", "ttyACM1", "ttyUSB", "ttyACM0"};
  std::sort(names.begin(), names.end(), [](const auto& a, const auto& b) { return NaturalLess(a, b); });
  // ttyUSB, with no digits, sorts before ttyUSB9; ttyUSB10 and ttyUSB010 hold the same number, and
  // the one with the leading zero is expected after.
  const std::vector<std::string> expected = {"ttyACM0", "ttyACM1", "ttyS0", "ttyUSB", "ttyUSB9", "ttyUSB10", "ttyUSB010"};
  EXPECT_EQ(names, expected);
  EXPECT_FALSE(NaturalLess("ttyS1", "ttyS1"));
}

}  // namespace
}  // namespace dtu
