#pragma once
// The application's font: one family that holds Latin and Chinese alike, so
// both languages look the same and line heights do not jump between them.
namespace dtu {

// Makes "Noto Sans CJK SC" (9 pt) the application font when it is installed;
// otherwise the desktop's font stays.
void UseDesktopFont();

}  // namespace dtu
