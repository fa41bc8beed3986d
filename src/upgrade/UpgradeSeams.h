#pragma once
// What the firmware upgrade needs from the rest of the tool. The window wires
// these to the serial component, the connection control, the progress bar and
// the upgrade options; tests wire them to fakes. An empty entry falls back to
// the default named beside it.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace dtu {

struct UpgradeSeams {
  // cm1.WritePortData: raw bytes (blocks, EOT, "R"); neither logged nor
  // remembered as LastSentText. True when the bytes were handed to the
  // transmit thread: a block sent at once on a reply that could not be
  // handed over is left to the next tick. Default: nothing, false.
  std::function<bool(const std::uint8_t* data, std::size_t length)> WritePortData;
  // True while a transfer can run (the upgrade is not UpIdle and has an
  // image), false once it cannot (back in UpIdle by any path, image
  // released, upgrade destroyed); called on each change only. While true the
  // port cuts replies after a short gap, hands a lone ACK or NAK over at
  // once and asks for the driver's low-latency mode. Default: nothing.
  std::function<void(bool on)> SetTransferLine;
  // SendText of the connection control, for the handshake answers. Default: nothing.
  std::function<void(std::string_view text)> SendText;
  // LastSentText of the connection control. Default: empty.
  std::function<std::string()> LastSentText;
  // PortIsOpen of the connection control. Default: false.
  std::function<bool()> PortIsOpen;

  // The progress bar rzpbWhile, shared with the command sequencer. Default: nothing.
  std::function<void(bool visible)> SetProgressVisible;
  std::function<void(int total)> SetProgressTotal;
  std::function<void(int position)> SetProgressPosition;

  // LangText of the language table. Default: the key itself.
  std::function<std::string(std::string_view key)> LangText;
  // Millisecond tick count of the system, wrapping at 2^32. Default: steady clock.
  std::function<std::uint32_t()> TickCount;

  // The check items of pmFwUpOpt: mniOverRestart (default checked) and
  // ShowDataStream (default not checked).
  std::function<bool()> RestartAfterUpgrade;
  std::function<bool()> ShowDataStream;
};

}  // namespace dtu
