/*
 * Turns a TLineSettings into a raw-mode termios2 and applies it to the port with the TCGETS2 and
 * TCSETS2 ioctls, then drives DTR and RTS by hand. MapLineSettings starts from the port's current
 * termios2, so fields it does not set carry over. It rebuilds the input, output, local and control
 * flags whole. Standard rates use the classic speed codes, and any other rate goes through BOTHER
 * with the exact number. Flush and exclusive-mode helpers for the port descriptor sit alongside.
 */
#include "serial/LineSettings.h"

// termios2 lives in the kernel's headers, which clash with <termios.h>; this
// file therefore speaks to the driver by ioctl only.
#include <sys/ioctl.h>

#include "serial/posix/TermiosMapping.h"
#include "serial/posix/TtyDevice.h"

#include <cerrno>
#include <cstdint>

namespace dtu {

namespace {

// Retries a call cut short by a signal and returns 0 or the failing errno, so callers can hand the
// result straight back as their error code.
int Ioctl(int fd, unsigned long request, void* arg) {
  int r;
  while ((r = ::ioctl(fd, request, arg)) < 0 && errno == EINTR) {
  }
  return r < 0 ? errno : 0;
}

// The classic speed code for a standard rate; 0 when there is none, in which
// case the exact rate goes through BOTHER (14400, 28800, 33600, ...).
tcflag_t StandardSpeed(std::uint32_t baud) {
  struct Entry { std::uint32_t baud; tcflag_t code; };
  static constexpr Entry kRates[] = {
      {50, B50},         {75, B75},         {110, B110},       {134, B134},
      {150, B150},       {200, B200},       {300, B300},       {600, B600},
      {1200, B1200},     {1800, B1800},     {2400, B2400},     {4800, B4800},
      {9600, B9600},     {19200, B19200},   {38400, B38400},   {57600, B57600},
      {115200, B115200}, {230400, B230400}, {460800, B460800}, {500000, B500000},
      {576000, B576000}, {921600, B921600}, {1000000, B1000000}, {1152000, B1152000},
      {1500000, B1500000}, {2000000, B2000000}, {2500000, B2500000}, {3000000, B3000000},
      {3500000, B3500000}, {4000000, B4000000},
  };
  // Searched in order for an exact match: 115200 gives B115200, while 14400 finds nothing and
  // yields 0, sending MapLineSettings down the BOTHER branch.
  for (const auto& e : kRates) {
    if (e.baud == baud) return e.code;
  }
  return 0;
}

// _8 and any value outside the enum both end at CS8.
tcflag_t DataBits(TByteSize size) {
  switch (size) {
    case TByteSize::_5: return CS5;
    case TByteSize::_6: return CS6;
    case TByteSize::_7: return CS7;
    case TByteSize::_8: break;
  }
  return CS8;
}

tcflag_t ParityBits(TParity parity) {
  switch (parity) {
    case TParity::None: return 0;
    case TParity::Odd: return PARENB | PARODD;
    case TParity::Even: return PARENB;
    // CMSPAR makes the parity bit fixed: 1 with PARODD (mark), 0 without it (space).
    case TParity::Mark: return PARENB | PARODD | CMSPAR;
    case TParity::Space: return PARENB | CMSPAR;
  }
  return 0;
}

void SetModemLine(int fd, int line, bool on) {
  int bits = line;
  Ioctl(fd, on ? TIOCMBIS : TIOCMBIC, &bits);  // may fail on ptys: no modem lines
}

}  // namespace

termios2 MapLineSettings(const TLineSettings& s, const termios2& current) {
  termios2 t = current;
  // Every other input flag is cleared, so there is no CR/NL translation or stripping; PARMRK marks
  // bytes received with errors in the input stream instead of passing them plain.
  t.c_iflag = INPCK | PARMRK;
  if (s.Outx_XonXoffFlow) t.c_iflag |= IXON;
  if (s.Inx_XonXoffFlow) t.c_iflag |= IXOFF;
  // No output processing, canonical mode, echo or signal characters: bytes pass unchanged both
  // ways.
  t.c_oflag = 0;
  t.c_lflag = 0;

  // Rebuilt from nothing but HUPCL, so old speed, size and parity bits cannot leak in; CLOCAL
  // ignores the modem status lines and CREAD turns the receiver on.
  t.c_cflag = CREAD | CLOCAL | (current.c_cflag & HUPCL) | DataBits(s.ByteSize) | ParityBits(s.Parity);
  // Any value other than _1 maps to CSTOPB, the only other stop-bit setting termios offers.
  if (s.StopBits != TStopBits::_1) t.c_cflag |= CSTOPB;
  if (UsesHardwareFlow(s)) t.c_cflag |= CRTSCTS;

  if (tcflag_t code = StandardSpeed(s.BaudRate)) {
    t.c_cflag |= code;  // input speed bits 0: same as output
  } else {
    // BOTHER in both the output field and the input field (shifted by IBSHIFT) makes the driver
    // take the rates from c_ospeed and c_ispeed, e.g. exactly 14400.
    t.c_cflag |= BOTHER | (BOTHER << IBSHIFT);
  }
  t.c_ispeed = s.BaudRate;
  t.c_ospeed = s.BaudRate;

  // A read waits for at least one byte and has no inter-byte timer.
  t.c_cc[VMIN] = 1;
  t.c_cc[VTIME] = 0;
  // Used only when IXON or IXOFF is set; the cast keeps the low byte.
  t.c_cc[VSTART] = static_cast<cc_t>(s.XonChar);
  t.c_cc[VSTOP] = static_cast<cc_t>(s.XoffChar);
  return t;
}

bool UsesHardwareFlow(const TLineSettings& s) {
  // Either setting needs CRTSCTS, which governs CTS and RTS together.
  return s.Outx_CtsFlow || s.RtsControl == TRtsControl::RtsHandshake;
}

// A failed read returns its errno before anything changes. A failed TCSETS2 is returned only after
// the modem lines are still set.
int WriteLineSettings(TPortHandle port, const TLineSettings& s) {
  const int fd = static_cast<int>(port);
  struct termios2 current {};
  if (int err = Ioctl(fd, TCGETS2, &current)) return err;
  struct termios2 t = MapLineSettings(s, current);
  const int err = Ioctl(fd, TCSETS2, &t);

  SetModemLine(fd, TIOCM_DTR, s.DtrControl != TDtrControl::DtrDisable);
  // With CRTSCTS on, the driver owns RTS, so it is left alone; otherwise RTS is on unless
  // RtsDisable.
  if (!UsesHardwareFlow(s)) SetModemLine(fd, TIOCM_RTS, s.RtsControl != TRtsControl::RtsDisable);
  return err;
}

// OpenPortDevice relies on this to reject character devices that answer no terminal ioctl.
bool IsTerminalDevice(int fd) {
  struct termios2 t {};
  return Ioctl(fd, TCGETS2, &t) == 0;
}

// TCIFLUSH drops received bytes not yet read, and TCOFLUSH drops written bytes not yet sent; the
// results are not checked.
void FlushInput(TPortHandle port) { ::ioctl(static_cast<int>(port), TCFLSH, TCIFLUSH); }
void FlushOutput(TPortHandle port) { ::ioctl(static_cast<int>(port), TCFLSH, TCOFLUSH); }
void FlushBoth(TPortHandle port) { ::ioctl(static_cast<int>(port), TCFLSH, TCIOFLUSH); }

// With TIOCEXCL set, further opens of the tty fail with EBUSY for all but a privileged process.
void SetExclusive(int fd, bool exclusive) { ::ioctl(fd, exclusive ? TIOCEXCL : TIOCNXCL); }

}  // namespace dtu
