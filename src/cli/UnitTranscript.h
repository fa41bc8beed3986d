#pragma once
// A station unit's AT dialogue kept in a file of its own, DIR/<record id>.log,
// so a unit that failed can be looked into later: a line per dialogue line,
// its local time with milliseconds (as the record's start and end), then the
// line as -v shows it (DialogueText, line ends escaped). The file is written
// as the unit goes, each line handed to the system at once, so a station
// that dies midway leaves the dialogue up to then. A file that cannot be
// written fails nothing of the unit: its record says why instead.
#include <fstream>
#include <string>
#include <string_view>

#include "session/Dialogue.h"

namespace dtu::cli {

// `folder` made when missing; empty when a file can be made in it, else why not.
std::string TranscriptFolderProblem(const std::string& folder);

// DIR/<recordId>.log.
std::string TranscriptPath(const std::string& folder, const std::string& recordId);

class TUnitTranscript {
 public:
  // Starts the file with a line naming the record and the port.
  TUnitTranscript(const std::string& folder, const std::string& recordId, const std::string& port, bool showSecrets);

  void Add(const TDialogueLine& line);

  struct TKept {
    std::string Path;     // the file, when every line is in it; else empty
    std::string Failure;  // else why not
  };
  // Ends the file with a line telling how the unit ended (`outcome`, UTF-8);
  // nothing is added after.
  TKept Close(std::string_view outcome);

 private:
  void Write(const std::string& line);

  std::string path_;
  std::ofstream file_;
  std::string failure_;
  bool showSecrets_;
  bool closed_ = false;
};

}  // namespace dtu::cli
