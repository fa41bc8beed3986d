#pragma once
// The runs of the command engine: the query script that reads every
// parameter and the set script that writes the settings to the module. Both
// runs start with the version query alone; its reply decides the hardware
// family and then appends the script that ScriptMode asks for. Also the
// entry into the configuration state and the bare commands.
#include <functional>
#include <string>
#include <string_view>

#include "session/OrderList.h"
#include "support/DialogLogSink.h"
#include "vocab/ModuleFamily.h"
#include "vocab/Settings.h"

namespace dtu {

class TSequencer;
struct EngineState;

// Appends the query lines; the identity query is `identityCmd`'s.
void QueueQueryScript(TOrderList& orders, TCmd identityCmd);

// Appends the set lines of the settings (SetScript).
void QueueSetScript(TOrderList& orders, const TSettings& settings, const TModuleFamily& family);

// The name of the first line of the set script whose value holds a CR or LF:
// such a value would go out as a second line, a command of its own. Empty
// when there is none.
std::string SetValueWithLineBreak(const TSettings& settings, const TModuleFamily& family);

// The red line that refuses a set run for the value of `name`.
std::string LineBreakRefusal(std::string_view name);

class TScripts {
 public:
  // `settings` gives the parameters a set run sends, read when the run
  // starts and again when its script is appended.
  TScripts(EngineState& engine, TOrderList& orders, TSequencer& sequencer, const TModuleFamily& family,
           IDialogLog& log, std::function<TSettings()> settings);

  // The version query, then the query script.
  void StartQueryAll();
  // The version query, then the set script; false (nothing sent, the
  // refusal logged) when a value holds a line break.
  bool StartSetAll();
  void StartVersionQuery();
  void EnterConfigState();
  void EnterCommState();
  // After the version reply: the script of ScriptMode (1 query, 2 set), or nothing.
  void RunScriptForMode();

 private:
  EngineState& engine_;
  TOrderList& orders_;
  TSequencer& sequencer_;
  const TModuleFamily& family_;
  IDialogLog& log_;
  std::function<TSettings()> settings_;
};

}  // namespace dtu
