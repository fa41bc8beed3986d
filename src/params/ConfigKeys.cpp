/*
 * Holds the section and key pairs that carry a module parameter and tests whether an INI file
 * holds any of them. ParameterKeys exposes the fixed table as a span, and HoldsParameterKey walks
 * the same table.
 */
#include "params/ConfigKeys.h"

#include <string>

namespace dtu {
namespace {

constexpr TConfigKey kKeys[] = {
    {"WKMOD", "WKMOD"},
    {"Socket", "SOCKAEN"}, {"Socket", "SOCKA"}, {"Socket", "SOCKASL"}, {"Socket", "SOCKATO"},
    {"Socket", "SOCKBEN"}, {"Socket", "SOCKB"}, {"Socket", "SOCKBSL"}, {"Socket", "SOCKBTO"},
    {"Socket", "SOCKCEN"}, {"Socket", "SOCKC"}, {"Socket", "SOCKCSL"}, {"Socket", "SOCKCTO"},
    {"Socket", "SOCKDEN"}, {"Socket", "SOCKD"}, {"Socket", "SOCKDSL"}, {"Socket", "SOCKDTO"},
    {"Socket", "SOCKIND"},
    {"Heart", "HEARTEN"}, {"Heart", "HEARTTM"}, {"Heart", "HEARTDT"}, {"Heart", "HEARTSND"},
    {"Reg", "REGEN"}, {"Reg", "REGTP"}, {"Reg", "REGID"}, {"Reg", "REGDT"}, {"Reg", "REGSND"},
    {"HTTPD", "HTPTP"}, {"HTTPD", "HTPURL"}, {"HTTPD", "HTPSV"}, {"HTTPD", "HTPHD"}, {"HTTPD", "HTPFLT"},
    {"HTTPD", "HTPTO"},
    {"SMS", "DSTNUM"}, {"SMS", "SMSFLT"}, {"SMS", "SMSPH"},
    {"Base", "UART"}, {"Base", "UARTFT"}, {"Base", "UARTFL"}, {"Base", "RFCEN"}, {"Base", "E"},
    {"Base", "CMDPW"}, {"Base", "STMSG"}, {"Base", "APN"},
};

}  // namespace

std::span<const TConfigKey> ParameterKeys() { return kKeys; }

// Stops at the first key found. A file holding only System or OpenUart keys gives false.
bool HoldsParameterKey(const TIniFile& ini) {
  // A value of this one control byte is taken for no value.
  const std::string absent = "\x01";
  for (const TConfigKey& key : kKeys)
    if (ini.ReadString(key.Section, key.Key, absent) != absent) return true;
  return false;
}

}  // namespace dtu
