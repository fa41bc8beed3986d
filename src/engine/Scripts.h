#pragma once
// What the command buttons send, and the two scripts: the query script that
// reads every parameter into the window and the set script that writes the
// window's parameters to the module. Both runs start with the version query
// alone; its reply decides the hardware family and then appends the script
// that ScriptMode asks for.
#include <string>
#include <string_view>

#include "engine/OrderList.h"
#include "vocab/Vocabulary.h"

namespace dtu {

class TFrm_Main;
class TCheckBox;
class TButton;
class TSequencer;
struct EngineState;

// "ON" when the box is ticked, else "OFF".
std::string OnOffText(const TCheckBox& box);

// The UART set value: baud rate, data bits, stop bits, parity from the
// window's lists, then always "NFC" (the hidden flow list is not read).
std::string UartSetting(const TFrm_Main& form);

// Appends the 50 query lines; the identity query is `identityCmd`'s.
void QueueQueryScript(TOrderList& orders, TCmd identityCmd);

// Appends the set lines for the window's work mode, then the serial line and,
// while rzchckbxMore is ticked, the advanced parameters.
void QueueSetScript(TOrderList& orders, TFrm_Main& form);

// The name of the first line of the set script, as the window's current
// state would build it, whose value holds a CR or LF: such a value would go
// out as a second line, a command of its own. Empty when there is none.
std::string SetValueWithLineBreak(TFrm_Main& form);

// The red line that refuses a set run for that value.
std::string LineBreakRefusal(std::string_view name);

class TScripts {
 public:
  TScripts(TFrm_Main& form, EngineState& engine, TOrderList& orders, TSequencer& sequencer);

  // The click handler of the command buttons, told apart by tag (10 query
  // all, 11 set all, 12 "+++"/"a", 13 ENTM, 16..23 single commands).
  void btnDoClick(const TButton& sender);

  void StartVersionQuery();
  void EnterConfigState();
  void EnterCommState();
  // After the version reply: the script of ScriptMode (1 query, 2 set), or nothing.
  void RunScriptForMode();

 private:
  TFrm_Main& form_;
  EngineState& engine_;
  TOrderList& orders_;
  TSequencer& sequencer_;
};

}  // namespace dtu
