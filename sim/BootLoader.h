#pragma once
// The module's boot loader: its menu, the update question, and the XModem-CRC
// transfer that saves the received image to a file.
#include <optional>
#include <string>
#include <string_view>

#include "ModuleOutput.h"
#include "XModemReceiver.h"

namespace dtu::sim {

inline constexpr std::string_view kBootMenu =
    "\r\n'F': update firmware\r\n'G': run application\r\n'R': restart module\r\n>";
inline constexpr std::string_view kUpdateQuestion = "F\r\nSure to update, 'Y' or 'N'\r\n>";
inline constexpr std::string_view kUpdateConfirmed = "Y\r\n";
// The answer to EOT, in one write.
inline constexpr std::string_view kTransferDone = "\x06\r\n>";

class BootLoader {
 public:
  struct Config {
    std::string imagePath;                    // empty: the image is not kept
    Micros eraseTime = 500 * kMillis;         // between "Y" and the first 'C'
    Micros menuAfterCancel = 1 * kSeconds;    // pause before the menu comes back
    // Set: the final reply leaves as ACK, then CR LF '>' this much later.
    std::optional<Micros> finalReplyGap;
    XModemReceiver::Config xmodem;
    bool stuck = false;  // the restart and run keys show the menu again
  };
  enum class Exit { None, RunApplication, Restart };

  BootLoader(Config config, ModuleOutput& out);

  // Starts the boot loader: prints the menu.
  void Enter(Micros now);
  // Someone opened the port: a menu nobody has answered yet is shown again.
  void Connected(Micros now);
  Exit Receive(std::string_view bytes, Micros now);
  // Whole images received since power-on.
  int ImagesReceived() const { return imagesReceived_; }
  void Tick(Micros now);
  std::optional<Micros> NextTimer() const;

 private:
  enum class Phase { Menu, Question, Transfer, MenuLater };

  Exit Key(char key, Micros now);
  void Signals(const std::vector<XModemReceiver::Signal>& signals, Micros now);
  void Abandon(Micros now);
  bool SaveImage();
  void CollectNotes();

  Config config_;
  ModuleOutput& out_;
  XModemReceiver receiver_;
  Phase phase_ = Phase::Menu;
  bool menuAnswered_ = false;
  int imagesReceived_ = 0;
  Micros menuAt_ = 0;
};

}  // namespace dtu::sim
