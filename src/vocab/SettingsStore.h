#pragma once
// How a value from the module's reply or from Cfg.ini goes into the settings,
// so that the same text has the same effect whichever way it came; and what
// the set and query scripts send from them. The rules are the window's: a
// value its control cannot take changes nothing (a list without the item
// loses its selection), and the couplings between parameters hold (UDP keeps
// a long connection; UDC mode fixes the registration, the heartbeat and the
// link types).
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "vocab/ModuleFamily.h"
#include "vocab/ParameterTable.h"
#include "vocab/Settings.h"

namespace dtu {

// The window's parameters before anything is loaded.
TSettings StartSettings();

// Stores one value by its wire form (see the header comment). The work mode
// takes "NET", "HTTPD", anything holding "SMS", then "UDC"; anything else
// leaves no mode ("").
void StoreValue(TSettings& settings, TCmd cmd, std::string_view value);

// A module's reply: its hex data rows come as hex digits, so their flag is
// set first.
void StoreReply(TSettings& settings, TCmd cmd, std::string_view value);

// UDP forces the socket's long connection (also after a link type was stored).
void KeepUdpLong(TSettings& settings, int socket);

// One line of the set script.
struct TSetLine {
  TCmd Cmd;
  std::string Value;  // GBK, as sent
};

// The set script for the settings' work mode (no mode: only the parameters
// of all modes), then the serial line, then the advanced parameters while
// ShowMore is set. The registration type of the identity item names the
// family's identity command.
std::vector<TSetLine> SetScript(const TSettings& settings, const TModuleFamily& family);

// Why the set script leaves a parameter out, by the same rules it follows.
enum class TLeftOutBy : std::uint8_t {
  Nothing,   // it is sent
  ReadOnly,  // read from the module only
  ShowMore,  // an advanced parameter while ShowMore is off
  WorkMode,  // the settings' work mode does not send it
  NoItem,    // a list without a selection
  Need,      // `Cause` does not hold the value it waits on (a switch off, another type)
};
struct TLeftOut {
  TLeftOutBy By = TLeftOutBy::Nothing;
  TCmd Cause = TCmd::WKMOD;  // Need: the parameter whose value keeps it out
};
// A parameter that waits on one left out is left out for that one's reason.
TLeftOut WhyLeftOut(const TSettings& settings, TCmd cmd);

// The value the set script sends for `cmd` (GBK; hex data as hex digits).
std::string WireValueOf(const TSettings& settings, TCmd cmd, const TModuleFamily& family);

// The first line of the set script whose value holds a CR or LF: it would go
// out as a second line, a command of its own. None: nullptr.
const TSetLine* LineWithBreak(const std::vector<TSetLine>& script);

// The query script's commands after the version query.
std::vector<TCmd> QueryScript(TCmd identityCmd);

}  // namespace dtu
