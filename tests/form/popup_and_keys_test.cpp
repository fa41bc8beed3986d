/*
 * Checks two lookups against the form fixture. pmClsPopup sets the enabled state of the four
 * clear-menu items from a TClsMenuTarget. ShortCutAction maps a key and the focused control to the
 * action the key runs, or to nullptr when the key is left to the control.
 */
#include <gtest/gtest.h>

#include "form/ClsMenu.h"
#include "form/FormFixture.h"
#include "form/ShortCutRouting.h"

namespace dtu::test {
namespace {

TEST_F(FormTest, ClsMenuItemsFollowTheBoxItOpensOn) {
  struct Case {
    const char* what;
    TClsMenuTarget target;
    bool copy, paste, selectAll, clear;
  };
  const Case cases[] = {
      {"no box", {false, true, false, true}, false, false, false, false},
      {"read-only pane, nothing selected", {true, false, true, true}, false, false, true, true},
      {"read-only pane with a selection", {true, true, true, true}, true, false, true, true},
      {"send box, clipboard empty", {true, false, false, false}, false, false, true, true},
      {"send box, text on the clipboard", {true, true, false, true}, true, true, true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Every case reuses the same form without a reset, so each call must set all four items, not
    // only the ones that changed since the previous case.
    pmClsPopup(form, c.target);
    EXPECT_EQ(form.mniCopy.Enabled(), c.copy);
    EXPECT_EQ(form.mniPaste.Enabled(), c.paste);
    EXPECT_EQ(form.mniSelectAll.Enabled(), c.selectAll);
    EXPECT_EQ(form.mniClear.Enabled(), c.clear);
  }
}

TEST_F(FormTest, ShortCutsRunTheirActionButThePortBoxKeepsEnter) {
  // Enter sends by default: the send-key menu gives Ctrl+Enter to actCR.
  const TShortCut sendKey = form.actSend.ShortCut();
  const TShortCut crKey = form.actCR.ShortCut();
  // The keys are read from the form rather than written out, so the checks hold whichever
  // assignment the send-key menu left; they only need the two keys to differ.
  ASSERT_NE(sendKey, crKey);
  EXPECT_EQ(ShortCutAction(form, sendKey, &form.edtSend), &form.actSend);
  EXPECT_EQ(ShortCutAction(form, crKey, &form.edtSend), &form.actCR);
  EXPECT_EQ(ShortCutAction(form, TShortCut::CtrlDelete, nullptr), &form.actCls);
  EXPECT_EQ(ShortCutAction(form, TShortCut::None, &form.edtSend), nullptr);

  // Plain Enter in the port box ends a typed device path; Ctrl+Enter still acts.
  TAction* enterAction = ShortCutAction(form, TShortCut::Enter, &form.edtSend);
  ASSERT_NE(enterAction, nullptr);
  // A null result means no action takes the key, so plain Enter reaches the port box itself.
  EXPECT_EQ(ShortCutAction(form, TShortCut::Enter, &form.cbbOpenCom), nullptr);
  EXPECT_EQ(ShortCutAction(form, TShortCut::CtrlEnter, &form.cbbOpenCom),
            ShortCutAction(form, TShortCut::CtrlEnter, &form.edtSend));

  // A disabled action gives the key to the focused control.
  enterAction->SetEnabled(false);
  // The same key and focus that gave enterAction above now give nullptr, so the action's enabled
  // state alone decides the result.
  EXPECT_EQ(ShortCutAction(form, TShortCut::Enter, &form.edtSend), nullptr);
}

}  // namespace
}  // namespace dtu::test
