#include "app/Console.h"

#include "session/EngineState.h"
#include "session/Sequencer.h"
#include "session/AtLines.h"
#include "vocab/Vocabulary.h"
#include "support/TextHelpers.h"
#include "app/DialogLog.h"
#include "form/MainForm.h"

namespace dtu {
namespace {

constexpr int kSendTypeSerial = 1;
constexpr int kSendTypeSms = 2;

// The SMS command is one line: its parts are joined where they broke, lone
// CR and LF included, which would otherwise end the command early and send
// the rest as a command of its own.
std::string WithoutLineBreaks(std::string_view text) {
  std::string out = RemoveLineBreaks(text);
  std::erase_if(out, [](char c) { return c == '\r' || c == '\n'; });
  return out;
}

}  // namespace

TConsole::TConsole(TFrm_Main& form, EngineState& engine, ITextPort& port, TSequencer& sequencer, TDialogLog& dialog)
    : form_(form), engine_(engine), port_(port), sequencer_(sequencer), dialog_(dialog) {}

void TConsole::Send() {
  // A version query typed here starts no script.
  engine_.ScriptMode = ScriptNone;
  switch (form_.btnSendTpye.Tag()) {
    case kSendTypeSerial: {
      std::string text = WithCrLfLineBreaks(form_.edtSend.Text());
      if (form_.mniAutoCR.Checked() && NeedsAutoLineEnd(text)) text += LineTerminator;
      port_.SendText(text);
      break;
    }
    case kSendTypeSms:
      SendSms(form_.RzEdit1.Text() + form_.edtReTelNum.Text(), WithCrLfLineBreaks(form_.edtSend.Text()));
      break;
    default: break;  // no send type chosen yet
  }
}

void TConsole::SendSms(std::string_view number, std::string_view text) {
  const std::string cleanNumber = WithoutLineBreaks(RemoveSpaces(number));
  const std::string cleanText = WithoutLineBreaks(text);
  if (cleanNumber.empty() || cleanText.empty()) return;
  sequencer_.SendAtSet("SMSEND", cleanNumber + "," + cleanText);
}

void TConsole::actCRExecute() { form_.edtSend.SetText(form_.edtSend.Text() + std::string(LineTerminator)); }

void TConsole::actClsExecute(TControl* focused) {
  if (focused == nullptr) return;
  if (auto* edit = dynamic_cast<TEdit*>(focused)) {
    edit->SetText("");
  } else if (focused == &form_.edtDialog) {
    dialog_.Clear(TDialogPaneId::Dialog);
  } else if (focused == &form_.edtDialogHex) {
    dialog_.Clear(TDialogPaneId::DialogHex);
  }
}

}  // namespace dtu
