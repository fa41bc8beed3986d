#pragma once
// Where the core writes its coloured dialog lines. The dialog-log model
// implements it; parts that only write lines depend on this alone.
#include <string_view>

namespace dtu {

class IDialogLog {
 public:
  virtual ~IDialogLog() = default;
  virtual void LogReceived(std::string_view text) = 0;  // green
  virtual void LogSent(std::string_view text) = 0;      // blue
  virtual void LogInfo(std::string_view text) = 0;      // window-text colour
  virtual void LogError(std::string_view text) = 0;     // red
};

}  // namespace dtu
