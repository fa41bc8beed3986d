#pragma once
// The test for a complete answer that lets the receive thread end a block
// soon after the module has finished answering, instead of after the read
// interval. It must hold only where the module has nothing more to say for
// the answer, so that the blocks are those the read interval would cut.
#include <string_view>

namespace dtu {

// True when `gathered` ends with a complete answer of the AT dialogue:
// - anything ending in the success line CR LF "OK" CR LF CR LF;
// - an error "+ERR:" ... CR LF CR LF;
// - the configuration-state confirmation: exactly "+ok" CR LF, or anything
//   ending in "a+ok" CR LF;
// - exactly "a" while "+++" was the last text sent.
// Depends on its arguments alone: the receive thread calls it.
bool EndsWithCompleteAnswer(std::string_view gathered, std::string_view lastSent);

}  // namespace dtu
