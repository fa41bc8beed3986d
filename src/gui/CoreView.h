#pragma once
// The main window on the application core: the port box drives the port
// handlers, the console learns which control has the focus, the firmware
// button asks for an image in a file dialog, the About window is made after
// the main window, and closing the window runs the core's close sequence.
namespace dtu {

class TAboutDialog;
class TAppCore;
class TMainWindow;

// Call after the window is made on core.Form() and before core.FormCreate().
void ConnectWindowToCore(TMainWindow& window, TAppCore& core);

// The form's creation sequence (core.FormCreate), with the window's widgets
// taking only its outcome: the sequence changes many controls, some several
// times, before the window is seen. Returns what FormCreate returns.
bool CreateForm(TMainWindow& window, TAppCore& core);

// The About window of the main window (made on first use); its picture
// switches the hex pane in the log and in the form model alike.
TAboutDialog* MakeAboutWindow(TMainWindow& window, TAppCore& core);

}  // namespace dtu
