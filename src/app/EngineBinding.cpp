/*
 * Connects the command engine to the main window. BindEngineToForm fills callbacks on the parser
 * and sequencer with lambdas that keep references to `form` and `scripts`, so those must outlive
 * the parser and sequencer. From then on, stored reply values reach the controls and sequencer
 * progress drives rzpbWhile. CommandButtonClick turns a button's tag into a script start or a
 * single AT command.
 */
#include "app/EngineBinding.h"

#include "form/FormMapper.h"
#include "form/MainForm.h"
#include "form/StoreOps.h"

namespace dtu {

void BindEngineToForm(TFrm_Main& form, TSequencer& sequencer, TReplyParser& parser, TScripts& scripts) {
  parser.RunScriptForMode = [&scripts] { scripts.RunScriptForMode(); };
  parser.OnStored = [&form](TCmd cmd, std::string_view value) {
    switch (cmd) {
      case TCmd::VER:
      // Version replies show the family's hardware sign instead of the raw value, and Z stores
      // nothing on the form.
      case TCmd::HDVER: ApplyHardwareSign(form, form.Family().HardwareSign); break;
      case TCmd::Z: break;
      default: ApplyReplyToForm(form, cmd, value); break;
    }
  };
  // Each report shows the bar again and sets both counts, so done 3 of total 10 shows 3 of 10
  // parts.
  sequencer.OnProgress = [&form](int done, int total) {
    form.rzpbWhile.SetVisible(true);
    form.rzpbWhile.SetTotalParts(total);
    form.rzpbWhile.SetPartsComplete(done);
  };
  sequencer.OnRunOver = [&form] { form.rzpbWhile.SetVisible(false); };
}

void CommandButtonClick(const TButton& sender, EngineState& engine, TScripts& scripts, TSequencer& sequencer) {
  // Reset before the switch, so every tag, including the ones that send nothing, leaves no script
  // mode behind.
  engine.ScriptMode = ScriptNone;
  switch (sender.Tag()) {
    case 10: scripts.StartQueryAll(); break;     // btnAskAll
    case 11: scripts.StartSetAll(); break;       // btnSetAll
    case 12: scripts.EnterConfigState(); break;  // btnPPPA
    case 13: scripts.EnterCommState(); break;    // btnENTM
    case 16: sequencer.SendAtCommand("H"); break;
    case 17: sequencer.SendAtCommand("Z"); break;
    case 18: scripts.StartVersionQuery(); break;  // btnVER: the family only
    case 19: sequencer.SendAtCommand("CFGTF"); break;
    case 20: sequencer.SendAtCommand("RELD"); break;
    case 21: sequencer.SendAtCommand("CLEAR"); break;
    // Tag 22 and unknown tags send nothing.
    case 22: break;  // btnCNUM (hidden)
    case 23: sequencer.SendAtCommand("CSQ"); break;
    default: break;
  }
}

}  // namespace dtu
