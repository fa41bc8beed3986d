#pragma once
// Whether the text gathered since a line went out holds that line's answer.
// A caller that must not take a stray block (a start-up message, the first
// half of a split reply, an echo alone) for the answer keeps gathering until
// this says the answer is there, and lets the reply time-out deal with the
// rest.
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace dtu {

enum class TAnswerKind : std::uint8_t {
  Unknown,  // the line has no answer this knows (free console text)
  Pending,  // not there yet: keep gathering
  Answer,   // the answer, from Start on
  Error,    // an "+ERR:" answer, from Start on
};

struct TAwaitedAnswer {
  TAnswerKind Kind = TAnswerKind::Pending;
  std::size_t Start = 0;  // where the answer begins in the gathered text
};

// What each line waits for:
// - "+++": the "a" that ends the gathered text on a line of its own, or the
//   confirmation "a+ok" CR LF;
// - "a": "+ok" CR LF (with the echo in front: "a+ok" CR LF);
// - a query "AT+NAME?": CR LF "+NAME:" (the name in any ASCII case; the
//   version query also takes "+HDVER:") followed by the reply end CR LF CR LF;
// - a set or bare line "AT+NAME...": the success line CR LF "OK" CR LF CR LF;
// - any "AT+" line: "+ERR:" followed by CR LF CR LF is its error answer.
TAwaitedAnswer FindAwaitedAnswer(std::string_view gathered, std::string_view sent);

// The command name of an "AT+" line ("AT+WKMOD?" CR LF gives "WKMOD"); empty
// for any other text.
std::string_view AtLineName(std::string_view sent);

}  // namespace dtu
