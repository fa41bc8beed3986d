/*
 * Builds the engine's runs on the order list and starts them through the sequencer. A query run or
 * a set run first records its kind in the engine's ScriptMode, then sends the version query on its
 * own. When that reply arrives, RunScriptForMode appends the query or set script that ScriptMode
 * names, so the mode must be set before the version line goes out. Set runs are checked for values
 * holding CR or LF twice: when they start, and again when the script is appended, because the
 * settings are read afresh each time.
 */
#include "session/Scripts.h"

#include "session/AtLines.h"
#include "session/EngineState.h"
#include "session/Sequencer.h"
#include "lang/LangTable.h"
#include "vocab/SettingsStore.h"

namespace dtu {

void QueueQueryScript(TOrderList& orders, TCmd identityCmd) {
  for (const TCmd cmd : QueryScript(identityCmd)) orders.AddQuery(cmd);
}

void QueueSetScript(TOrderList& orders, const TSettings& settings, const TModuleFamily& family) {
  for (const TSetLine& line : SetScript(settings, family)) orders.AddSet(line.Cmd, line.Value);
}

std::string SetValueWithLineBreak(const TSettings& settings, const TModuleFamily& family) {
  const std::vector<TSetLine> script = SetScript(settings, family);
  const TSetLine* line = LineWithBreak(script);
  return line == nullptr ? std::string() : std::string(CmdName(line->Cmd));
}

std::string LineBreakRefusal(std::string_view name) {
  std::string text = LangText("info_ValueLineBreak");
  // A text equal to its own key is taken as no translation, so the English text is used instead.
  if (text == "info_ValueLineBreak") text = "Nothing was sent: a line break in the value of ";
  return text + std::string(name);
}

TScripts::TScripts(EngineState& engine, TOrderList& orders, TSequencer& sequencer, const TModuleFamily& family,
                   IDialogLog& log, std::function<TSettings()> settings)
    : engine_(engine), orders_(orders), sequencer_(sequencer), family_(family), log_(log), settings_(std::move(settings)) {}

void TScripts::StartQueryAll() {
  engine_.ScriptMode = ScriptQueryAll;
  StartVersionQuery();
}

bool TScripts::StartSetAll() {
  // Cleared first so that a refused run leaves no earlier mode behind; with ScriptNone, a later
  // version reply appends nothing.
  engine_.ScriptMode = ScriptNone;
  // The whole run is refused before its first line goes out.
  if (const std::string name = SetValueWithLineBreak(settings_(), family_); !name.empty()) {
    log_.LogError(LineBreakRefusal(name));
    return false;
  }
  engine_.ScriptMode = ScriptSetAll;
  StartVersionQuery();
  return true;
}

void TScripts::StartVersionQuery() {
  // Any earlier run is dropped, so the version query becomes the list's only entry, and
  // SendCurrentOrder sends it.
  orders_.ClearOrders();
  orders_.AddQuery(TCmd::VER);
  sequencer_.SendCurrentOrder();
}

void TScripts::EnterConfigState() {
  orders_.ClearOrders();
  // The entry sequence goes in as two orders, "+++" then "a", so each one is sent as its own step
  // of the run.
  orders_.AddOrder(EntryPlus);
  orders_.AddOrder(EntryA);
  sequencer_.SendCurrentOrder();
}

void TScripts::EnterCommState() {
  orders_.ClearOrders();
  // ENTM goes out directly: the list stays empty and no reply timer runs, so no run follows it.
  sequencer_.SendAtCommand("ENTM");
}

void TScripts::RunScriptForMode() {
  switch (engine_.ScriptMode) {
    case ScriptQueryAll: QueueQueryScript(orders_, family_.IdentityCmd); break;
    case ScriptSetAll: {
      // The values may have changed since the run was started.
      const TSettings settings = settings_();
      if (const std::string name = SetValueWithLineBreak(settings, family_); !name.empty()) {
        log_.LogError(LineBreakRefusal(name));
        break;
      }
      QueueSetScript(orders_, settings, family_);
      break;
    }
    default: break;
  }
}

}  // namespace dtu
