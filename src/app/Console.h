#pragma once
// The console under the dialog pane: sends the send box as a serial line or
// as an SMS through the module, appends line breaks, clears the focused text
// box. The send-key and send-type menus are reactions of the form
// (pmSendClick, pmSendTypeClick). Main thread only.
#include <functional>
#include <string>
#include <string_view>

#include "session/TextPort.h"

namespace dtu {

class TFrm_Main;
class TControl;
class TDialogLog;
class TSequencer;
struct EngineState;

class TConsole {
 public:
  TConsole(TFrm_Main& form, EngineState& engine, ITextPort& port, TSequencer& sequencer, TDialogLog& dialog);

  // btnSend and actSend: ScriptMode back to 0, then by the tag of
  // btnSendTpye: 1 the send box as it stands (CR LF added by the automatic
  // carriage return), 2 an SMS to RzEdit1 + edtReTelNum, else nothing.
  void Send();

  // "AT+SMSEND=" number "," text CR LF at once, with the blanks taken out of
  // the number and the CR LF pairs out of the text; nothing when either is
  // then empty.
  void SendSms(std::string_view number, std::string_view text);

  // actCR: one more CR LF at the end of the send box.
  void actCRExecute();

  // actCls: clears `focused` when it is a text box (an edit of any kind or a
  // dialog pane); anything else, or none, is left alone.
  void actClsExecute(TControl* focused);

  // The view tells which control has the focus; empty: none.
  std::function<TControl*()> FocusedControl;

 private:
  TFrm_Main& form_;
  EngineState& engine_;
  ITextPort& port_;
  TSequencer& sequencer_;
  TDialogLog& dialog_;
};

}  // namespace dtu
