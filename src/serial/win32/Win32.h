#pragma once
// <windows.h> for the serial layer's Windows side, and the small helpers
// every file there needs.
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

// The component names its line-error flags as the system does, with the
// same values (CommTypes.h); the system's macros would shadow them.
#undef CE_RXOVER
#undef CE_OVERRUN
#undef CE_RXPARITY
#undef CE_FRAME
#undef CE_BREAK

#include <string>

#include "serial/PortHandle.h"
#include "serial/WakeEvent.h"

namespace dtu {

inline HANDLE HandleOf(TPortHandle port) { return reinterpret_cast<HANDLE>(port); }
inline HANDLE HandleOf(const TWakeEvent& event) { return reinterpret_cast<HANDLE>(event.Native()); }

// UTF-8 to UTF-16 for the W functions; bytes that are not UTF-8 become U+FFFD.
std::wstring Widen(const std::string& text);
// UTF-16 from the system to UTF-8.
std::string Narrow(const std::wstring& text);

// A manual-reset event for an OVERLAPPED record, closed with its owner.
class TOverlappedEvent {
 public:
  TOverlappedEvent();  // throws std::system_error
  ~TOverlappedEvent() { CloseHandle(event_); }
  TOverlappedEvent(const TOverlappedEvent&) = delete;
  TOverlappedEvent& operator=(const TOverlappedEvent&) = delete;
  HANDLE Get() const { return event_; }

 private:
  HANDLE event_;
};

}  // namespace dtu
