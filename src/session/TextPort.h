#pragma once
// The one path by which text goes to the module, as the engine sees it: the
// connection control behind it in the program, a recording fake in tests.
#include <cstdint>
#include <string>
#include <string_view>

#include "support/DialogLogSink.h"

namespace dtu {

class TCommControl;
class TLineGuard;

class ITextPort {
 public:
  virtual ~ITextPort() = default;
  // Writes the text while the port is open and remembers it; logs the closed
  // port otherwise. An empty text does nothing.
  virtual void SendText(std::string_view text) = 0;
  // The last text SendText wrote, exactly as written.
  virtual const std::string& LastSentText() const = 0;
  // How many texts SendText wrote so far: tells a text sent again from the
  // one before.
  virtual std::uint64_t SentCount() const = 0;
};

// The connection control as the engine's port.
// It logs what it writes, and a text it cannot write for a closed port; what
// it writes starts the guard's silence over.
class TCommTextPort final : public ITextPort {
 public:
  TCommTextPort(TCommControl& control, IDialogLog& log, TLineGuard* guard = nullptr)
      : control_(control), log_(log), guard_(guard) {}
  void SendText(std::string_view text) override;
  const std::string& LastSentText() const override;
  std::uint64_t SentCount() const override;

 private:
  TCommControl& control_;
  IDialogLog& log_;
  TLineGuard* guard_;
};

}  // namespace dtu
