#pragma once
// The module session of one port named on the command line: its line from
// the command-line options, its settings from a configuration file, and the
// file a query writes.
#include <string>

#include "cli/CliOptions.h"
#include "session/ModuleSession.h"
#include "support/EventLoop.h"
#include "support/IniFile.h"

namespace dtu::cli {

using dtu::TErrorReply;
using dtu::TStepResult;

class TPortSession : public TModuleSession {
 public:
  TPortSession(TEventLoop& loop, std::string port, const TCliOptions& options);

  const std::string& Port() const { return port_; }

  // A configuration file's parameters become the settings, with the window's
  // Cfg.ini rules; its fast-replies flag and hardware family are taken too.
  // The port's line is set afterwards by SelectLine.
  void LoadConfiguration(const TIniFile& ini);
  // The line from the command line (and --strict-timing). Empty when every
  // setting is one the tool offers, else what is wrong.
  std::string SelectLine();
  // Why the port could not be opened, in the system's words; for a port
  // that does not exist, where to find the ones that do.
  std::string OpenFailureText() const;

  // The file a query writes: the window's "System" and "OpenUart" sections
  // for this line, then every parameter.
  void WriteConfiguration(TIniFile& ini);

 private:
  std::string port_;
  const TCliOptions& options_;
  std::string comName_;  // the port as the window's port box would show it
};

}  // namespace dtu::cli
