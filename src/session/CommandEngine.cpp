/*
 * Wires one command engine: the sequencer, parser, scripts and dispatcher get references to the
 * shared order list, settings, port and log.
 */
#include "session/CommandEngine.h"

#include "vocab/SettingsStore.h"

namespace dtu {

TCommandEngine::TCommandEngine(ITextPort& port, IDialogLog& log, ITimerFactory& timers, TModuleFamily& family)
    : family_(family),
      settings_(StartSettings()),
      sequencer_(orders_, port, log, timers),
      parser_(settings_, family_, port, log),
      scripts_(engine_, orders_, sequencer_, family_, log, [this] { return SettingsSource ? SettingsSource() : settings_; }),
      dispatcher_(sequencer_, parser_, port, log) {
  // Set after construction because the parser is built before the scripts it calls.
  parser_.RunScriptForMode = [this] { scripts_.RunScriptForMode(); };
}

}  // namespace dtu
