#pragma once
// Text from a device (replies, USB descriptions, serial numbers) shown on a
// terminal: its control characters would act on the terminal (clear the
// screen, set the window title, change colours), so they are shown escaped.
#include <string>
#include <string_view>

namespace dtu {

// `utf8` with every control character but TAB, LF and CR in a visible form:
// C0 controls and DEL as "\xHH", C1 controls (U+0080..U+009F) as "\u00HH",
// and bytes that are not valid UTF-8 as "\xHH". A backslash stays as it is.
std::string EscapeControls(std::string_view utf8);

// The same for a text that must stay on its line (a file name, a port): TAB,
// LF and CR are escaped too, as "\t", "\n" and "\r".
std::string EscapeForLine(std::string_view utf8);

}  // namespace dtu
