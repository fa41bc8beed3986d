/*
 * Keeps one log file per unit, named by its record id, where every line is stamped with the local
 * time. It holds a header line, each dialogue line through Add, and an outcome line from Close.
 * Only the first write or close failure is kept, and Close returns either the path or that reason.
 * TranscriptFolderProblem tests a folder ahead of time by creating and removing a probe file
 * there.
 */
#include "cli/UnitTranscript.h"

#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "cli/DialogueText.h"
#include "cli/RecordId.h"
#include "cli/StationRecord.h"
#include "support/ControlEscape.h"
#include "support/FilePath.h"

namespace dtu::cli {
namespace {

// The system's reason for the last failed file operation, when it left one.
std::string LastError(const char* fallback) {
  // Callers zero errno just before the operation, so an old error is not reported as this one's.
  const int error = errno;
  return error != 0 ? std::strerror(error) : fallback;
}

std::string Now() { return LocalTimeText(std::chrono::system_clock::now()); }

}  // namespace

std::string TranscriptFolderProblem(const std::string& folder) {
  std::error_code ec;
  const std::filesystem::path path = PathOf(folder);
  std::filesystem::create_directories(path, ec);
  if (ec) return ec.message();
  if (!std::filesystem::is_directory(path, ec)) return "not a folder";
  // Only a file made there tells that it can be written (permissions, a
  // read-only file system, the system's access rules).
  std::string probe;
  // A fresh record id gives the probe a name that no other file in the folder has.
  if (std::string why = NewRecordId(probe); !why.empty()) return why;
  const std::string probePath = TranscriptPath(folder, ".write-check-" + probe);
  errno = 0;
  std::ofstream file(PathOf(probePath), std::ios::binary);
  const bool made = file.is_open();
  const std::string why = made ? std::string() : LastError("a file cannot be made there");
  file.close();
  // A failed removal is not reported; only whether the file could be made matters.
  std::filesystem::remove(PathOf(probePath), ec);
  return why;
}

std::string TranscriptPath(const std::string& folder, const std::string& recordId) {
  return AsFolder(folder) + recordId + ".log";
}

TUnitTranscript::TUnitTranscript(const std::string& folder, const std::string& recordId, const std::string& port,
                                 bool showSecrets)
    : path_(TranscriptPath(folder, recordId)), showSecrets_(showSecrets) {
  errno = 0;
  // A file that already has this record id is truncated and rewritten.
  file_.open(PathOf(path_), std::ios::binary | std::ios::trunc);
  if (!file_.is_open()) {
    failure_ = "cannot make " + path_ + ": " + LastError("the file cannot be made");
    return;
  }
  Write("# record " + recordId + ", port " + EscapeForLine(port));
}

void TUnitTranscript::Add(const TDialogueLine& line) {
  // Once closed, further lines are dropped.
  if (!closed_) Write(DialogueText(line, showSecrets_, TLineEnds::Escaped));
}

TUnitTranscript::TKept TUnitTranscript::Close(std::string_view outcome) {
  // A second Close returns neither a path nor a reason.
  if (closed_) return {};
  Write("# " + EscapeForLine(outcome));
  closed_ = true;
  if (file_.is_open()) {
    file_.close();
    // A failure at close is kept only when nothing failed earlier.
    if (failure_.empty() && file_.fail()) failure_ = "cannot write " + path_ + ": " + LastError("closing failed");
  }
  if (!failure_.empty()) return {{}, failure_};
  return {path_, {}};
}

void TUnitTranscript::Write(const std::string& line) {
  // The first failure is the one to tell; what comes after it is lost anyway.
  if (!failure_.empty()) return;
  errno = 0;
  file_ << Now() << ' ' << line << '\n';
  // Flushing after each line makes a failed write show up here, at the line it hit.
  file_.flush();
  if (!file_) failure_ = "cannot write " + path_ + ": " + LastError("writing failed");
}

}  // namespace dtu::cli
