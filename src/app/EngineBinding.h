#pragma once
// The window on the command engine: the command buttons start its runs, and
// its reports reach the controls: each stored value through the form mapper,
// a version reply's family onto the registration list, and the progress bar.
#include "session/EngineState.h"
#include "session/ReplyParser.h"
#include "session/Scripts.h"
#include "session/Sequencer.h"

namespace dtu {

class TFrm_Main;
class TButton;

void BindEngineToForm(TFrm_Main& form, TSequencer& sequencer, TReplyParser& parser, TScripts& scripts);

// The click handler of the command buttons, told apart by tag (10 query
// all, 11 set all, 12 "+++"/"a", 13 ENTM, 16..23 single commands). Each
// click first ends what a version reply would have appended.
void CommandButtonClick(const TButton& sender, EngineState& engine, TScripts& scripts, TSequencer& sequencer);

}  // namespace dtu
