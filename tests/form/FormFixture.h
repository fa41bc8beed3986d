/*
 * Gives the form tests a TFrm_Main built on a log that keeps every line with its kind, in the
 * order logged. DumpState turns each control's general and type-specific properties into one
 * string per control name, so tests can compare two forms control by control. Tests read
 * RecordingLog::Lines by index to check both the count and the category of what was logged.
 */
#pragma once
// A main-window model with a recording dialog log, for the form tests.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "support/DialogLogSink.h"
#include "form/MainForm.h"

namespace dtu::test {

class RecordingLog : public IDialogLog {
 public:
  struct Line {
    char Kind;  // 'R' received, 'S' sent, 'I' info, 'E' error
    std::string Text;
  };
  void LogReceived(std::string_view text) override { Lines.push_back({'R', std::string(text)}); }
  void LogSent(std::string_view text) override { Lines.push_back({'S', std::string(text)}); }
  void LogInfo(std::string_view text) override { Lines.push_back({'I', std::string(text)}); }
  void LogError(std::string_view text) override { Lines.push_back({'E', std::string(text)}); }
  std::vector<Line> Lines;
};

class FormTest : public ::testing::Test {
 protected:
  RecordingLog log;
  // Declared after log, so log is already constructed when the form is given it; swapping the two
  // members would hand the form an unbuilt log.
  TFrm_Main form{log};
};

// Every control's whole state as text, by name: what a view would show.
inline std::map<std::string, std::string> DumpState(const TFrm_Main& form) {
  std::map<std::string, std::string> state;
  for (const TControl* c : form.Controls()) {
    std::string s = "visible=" + std::to_string(c->Visible()) + " enabled=" + std::to_string(c->Enabled()) +
                    " tag=" + std::to_string(c->Tag()) + " caption=" + c->Caption() + " hint=" + c->Hint();
    // One control can match several casts, and each match appends its fields. The order of the
    // appends fixes the layout of the string, and helpers that cut fields out by their markers
    // depend on that layout.
    if (auto* box = dynamic_cast<const TCheckBox*>(c)) s += " checked=" + std::to_string(box->Checked());
    if (auto* radio = dynamic_cast<const TRadioButton*>(c)) s += " checked=" + std::to_string(radio->Checked());
    if (auto* item = dynamic_cast<const TMenuItem*>(c)) s += " checked=" + std::to_string(item->Checked());
    if (auto* combo = dynamic_cast<const TComboBox*>(c)) {
      s += " items=";
      for (const std::string& text : combo->Items()) s += text + "|";
      s += " index=" + std::to_string(combo->ItemIndex()) + " readonly=" + std::to_string(combo->ReadOnly());
    }
    if (auto* edit = dynamic_cast<const TEdit*>(c)) {
      s += " text=" + edit->Text() + " readonly=" + std::to_string(edit->ReadOnly()) +
           " maxlength=" + std::to_string(edit->MaxLength());
    }
    if (auto* bar = dynamic_cast<const TProgressBar*>(c)) {
      s += " progress=" + std::to_string(bar->PartsComplete()) + "/" + std::to_string(bar->TotalParts());
    }
    if (auto* pages = dynamic_cast<const TPageControl*>(c)) s += " page=" + std::to_string(pages->PageIndex());
    if (auto* image = dynamic_cast<const TImage*>(c)) s += " picture=" + image->PictureName();
    if (auto* action = dynamic_cast<const TAction*>(c)) {
      s += " shortcut=" + std::to_string(static_cast<int>(action->ShortCut()));
    }
    if (auto* button = dynamic_cast<const TButton*>(c)) s += " image=" + std::to_string(button->ImageIndex());
    // Two controls with the same name would share one entry, and the later one overwrites the
    // earlier.
    state[c->Name()] = s;
  }
  return state;
}

}  // namespace dtu::test
