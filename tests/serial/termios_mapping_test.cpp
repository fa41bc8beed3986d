/*
 * Checks MapLineSettings, which builds a termios2 record from TLineSettings and a record read from
 * the port. Each case changes the default settings and tests only the flags it concerns. The loop
 * also checks that bits outside the settings, HUPCL and the VEOF character, survive from the input
 * record.
 */
#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "serial/posix/TermiosMapping.h"

namespace dtu {
namespace {

// One row: a label for failure output, a change to the default settings, and a predicate on the
// mapped record.
struct MappingCase {
  const char* name;
  std::function<void(TLineSettings&)> set;
  std::function<bool(const termios2&)> holds;
};

TEST(TermiosMapping, EveryLinePropertyLandsInTheRecord) {
  const std::vector<MappingCase> cases = {
      {"defaults: 9600 8N1, raw, errors marked",
       [](TLineSettings&) {},
       [](const termios2& t) {
         // The defaults expect raw mode: local and output flags cleared, input flags only
         // INPCK|PARMRK, so parity and framing errors arrive marked in the byte stream. VMIN 1
         // with VTIME 0 lets a read return as soon as one byte is there.
         return (t.c_cflag & CBAUD) == B9600 && t.c_ospeed == 9600 && (t.c_cflag & CSIZE) == CS8 &&
                (t.c_cflag & (PARENB | CSTOPB)) == 0 && (t.c_cflag & (CREAD | CLOCAL)) == (CREAD | CLOCAL) &&
                t.c_lflag == 0 && t.c_oflag == 0 && t.c_iflag == (INPCK | PARMRK) &&
                t.c_cc[VMIN] == 1 && t.c_cc[VTIME] == 0 && t.c_cc[VSTART] == 0x11 && t.c_cc[VSTOP] == 0x13;
       }},
      {"default CTS flow gives CRTSCTS", [](TLineSettings&) {},
       [](const termios2& t) { return (t.c_cflag & CRTSCTS) != 0; }},
      {"14400 exact", [](TLineSettings& s) { s.BaudRate = 14400; },
       [](const termios2& t) {
         // 14400 has no Bnnn constant, so both the output speed bits and the input speed bits
         // shifted by IBSHIFT must hold BOTHER, with the exact rate in c_ospeed and c_ispeed.
         return (t.c_cflag & CBAUD) == BOTHER && ((t.c_cflag >> IBSHIFT) & CBAUD) == BOTHER &&
                t.c_ospeed == 14400 && t.c_ispeed == 14400;
       }},
      {"28800 exact", [](TLineSettings& s) { s.BaudRate = 28800; },
       [](const termios2& t) { return (t.c_cflag & CBAUD) == BOTHER && t.c_ospeed == 28800; }},
      {"460800 standard", [](TLineSettings& s) { s.BaudRate = 460800; },
       [](const termios2& t) { return (t.c_cflag & CBAUD) == B460800 && (t.c_cflag & CIBAUD) == 0; }},
      {"7 data bits", [](TLineSettings& s) { s.ByteSize = TByteSize::_7; },
       [](const termios2& t) { return (t.c_cflag & CSIZE) == CS7; }},
      {"5 data bits", [](TLineSettings& s) { s.ByteSize = TByteSize::_5; },
       [](const termios2& t) { return (t.c_cflag & CSIZE) == CS5; }},
      {"odd", [](TLineSettings& s) { s.Parity = TParity::Odd; },
       [](const termios2& t) { return (t.c_cflag & (PARENB | PARODD | CMSPAR)) == (PARENB | PARODD); }},
      {"even", [](TLineSettings& s) { s.Parity = TParity::Even; },
       [](const termios2& t) { return (t.c_cflag & (PARENB | PARODD | CMSPAR)) == PARENB; }},
      {"mark", [](TLineSettings& s) { s.Parity = TParity::Mark; },
       [](const termios2& t) { return (t.c_cflag & (PARENB | PARODD | CMSPAR)) == (PARENB | PARODD | CMSPAR); }},
      {"space", [](TLineSettings& s) { s.Parity = TParity::Space; },
       [](const termios2& t) { return (t.c_cflag & (PARENB | PARODD | CMSPAR)) == (PARENB | CMSPAR); }},
      {"two stop bits", [](TLineSettings& s) { s.StopBits = TStopBits::_2; },
       [](const termios2& t) { return (t.c_cflag & CSTOPB) != 0; }},
      {"no hardware flow as the window opens",
       [](TLineSettings& s) { s.Outx_CtsFlow = false; s.RtsControl = TRtsControl::RtsDisable; },
       [](const termios2& t) { return (t.c_cflag & CRTSCTS) == 0; }},
      {"RTS handshake alone", [](TLineSettings& s) { s.Outx_CtsFlow = false; s.RtsControl = TRtsControl::RtsHandshake; },
       [](const termios2& t) { return (t.c_cflag & CRTSCTS) != 0; }},
      {"XON/XOFF both ways with own characters",
       [](TLineSettings& s) { s.Outx_XonXoffFlow = s.Inx_XonXoffFlow = true; s.XonChar = 1; s.XoffChar = 2; },
       [](const termios2& t) {
         // The characters 1 and 2 must replace the defaults 0x11 and 0x13 checked in the first
         // case.
         return (t.c_iflag & (IXON | IXOFF)) == (IXON | IXOFF) && t.c_cc[VSTART] == 1 && t.c_cc[VSTOP] == 2;
       }},
  };
  // A cooked record, canonical with echo at 38400 7E, so each case shows that the mapping clears
  // or replaces what it owns instead of keeping it from the input.
  termios2 cooked{};
  cooked.c_iflag = ICRNL | IXON | ISTRIP;
  cooked.c_oflag = OPOST | ONLCR;
  cooked.c_lflag = ICANON | ECHO | ISIG;
  cooked.c_cflag = B38400 | CS7 | PARENB | HUPCL;
  cooked.c_cc[VEOF] = 4;
  for (const auto& c : cases) {
    TLineSettings s;
    c.set(s);
    const termios2 t = MapLineSettings(s, cooked);
    EXPECT_TRUE(c.holds(t)) << c.name;
    // HUPCL and VEOF have no field in TLineSettings; they must pass through from the record as
    // read.
    EXPECT_EQ(t.c_cflag & HUPCL, tcflag_t(HUPCL)) << c.name << ": kept as read";
    EXPECT_EQ(t.c_cc[VEOF], 4) << c.name << ": kept as read";
  }
}

}  // namespace
}  // namespace dtu
