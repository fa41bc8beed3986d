#include "serial/WakeEvent.h"

#include <system_error>

#include "serial/win32/Win32.h"

namespace dtu {

TWakeEvent::TWakeEvent() {
  HANDLE event = CreateEventW(nullptr, TRUE, FALSE, nullptr);  // manual reset: stays set until Clear
  if (event == nullptr)
    throw std::system_error(static_cast<int>(GetLastError()), std::system_category(), "CreateEvent");
  native_ = reinterpret_cast<std::intptr_t>(event);
}

TWakeEvent::~TWakeEvent() { CloseHandle(HandleOf(*this)); }

void TWakeEvent::Set() { SetEvent(HandleOf(*this)); }

void TWakeEvent::Clear() { ResetEvent(HandleOf(*this)); }

bool TWakeEvent::IsSet() const { return WaitForSingleObject(HandleOf(*this), 0) == WAIT_OBJECT_0; }

bool TWakeEvent::Wait(std::uint32_t ms) const {
  // INFINITE is 0xFFFFFFFF: the longest finite wait is one millisecond less.
  return WaitForSingleObject(HandleOf(*this), ms == INFINITE ? INFINITE - 1 : ms) != WAIT_TIMEOUT;
}

}  // namespace dtu
