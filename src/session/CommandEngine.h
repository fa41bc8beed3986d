#pragma once
// The command engine for one module on one text port: the order list, the
// sequencer with its reply timer, the dispatcher, the reply parser storing
// into the settings and the module family, and the scripts. The window and
// the command-line tool each drive one; neither form nor language table
// takes part in its decisions. Main thread only.
#include <functional>

#include "session/Dispatcher.h"
#include "session/EngineState.h"
#include "session/OrderList.h"
#include "session/ReplyParser.h"
#include "session/Scripts.h"
#include "session/Sequencer.h"
#include "session/TextPort.h"
#include "support/DialogLogSink.h"
#include "support/MainThread.h"
#include "vocab/ModuleFamily.h"
#include "vocab/Settings.h"

namespace dtu {

class TCommandEngine {
 public:
  // `family` and the port outlive the engine.
  TCommandEngine(ITextPort& port, IDialogLog& log, ITimerFactory& timers, TModuleFamily& family);
  TCommandEngine(const TCommandEngine&) = delete;
  TCommandEngine& operator=(const TCommandEngine&) = delete;

  // What the module answered (the query script stores here), and what a set
  // run sends unless SettingsSource gives it.
  TSettings& Settings() { return settings_; }
  // Where a set run takes its parameters when it starts and when its script
  // is appended; empty: Settings().
  std::function<TSettings()> SettingsSource;

  TModuleFamily& Family() { return family_; }
  EngineState& Engine() { return engine_; }
  TOrderList& Orders() { return orders_; }
  TSequencer& Sequencer() { return sequencer_; }
  TReplyParser& Parser() { return parser_; }
  TScripts& Scripts() { return scripts_; }
  TDispatcher& Dispatcher() { return dispatcher_; }

 private:
  TModuleFamily& family_;
  TSettings settings_;
  EngineState engine_;
  TOrderList orders_;
  TSequencer sequencer_;
  TReplyParser parser_;
  TScripts scripts_;
  TDispatcher dispatcher_;
};

}  // namespace dtu
