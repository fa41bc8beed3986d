#pragma once
// Profile (INI) file in the classic form: "[Section]" lines open sections,
// "key=value" lines belong to the last section above them.
//
// Reading follows the classic profile API:
// - section and key names are matched without regard to ASCII letter case
//   (bytes of double-byte GBK characters are never folded) and with blanks
//   around them ignored; the first section of a name is the one used, and in
//   it the first key of a name;
// - blanks around keys and values are ignored; a value enclosed in one pair
//   of matching quotes (double or single) comes back without them;
// - a text comes back with at most MaxValueLength (2047) bytes: the first
//   2047 bytes after the quotes are stripped, dropping a double-byte GBK
//   character that the cut would split; the default is cut the same way and
//   loses its trailing blanks, since the classic API copies it into the
//   same buffer;
// - lines starting with ';' are comments, lines without '=' and lines before
//   the first section are kept but are no keys; LF and CR LF both end a line.
// Values are bytes (GBK text) stored unchanged.
//
// Writes go to memory with the classic key-by-key semantics (replace the
// value where the first matching key stands, else append the key after the
// last non-blank line of its section, else append the section at the end of
// the file) and reads see them at once. UpdateFile() then sets the same
// writes into the file as it is on disk by then, so what another program
// added meanwhile stays, and replaces it in one atomic step, so a failure
// never leaves a half-written file.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace dtu {

// Outcome of TIniFile::UpdateFile.
struct TIniSaveResult {
  bool ok = true;
  std::string message;  // "Unable to write to <path>" when !ok, empty otherwise
  int error = 0;        // errno of the step that failed, 0 when ok
  std::string reason;   // the system's words for it (or what was refused), empty when ok
};

class TIniFile {
 public:
  static constexpr std::size_t MaxValueLength = 2047;

  // Reads the file when it exists. A missing file reads as empty; a file that
  // exists but cannot be read, or is no regular file (a FIFO is never waited
  // on), also reads as empty and is then never overwritten (UpdateFile
  // fails), so its content is not lost.
  explicit TIniFile(std::string path);
  // Starts empty whatever the file holds now; UpdateFile then replaces it
  // with this content alone.
  struct TStartEmpty {};
  TIniFile(std::string path, TStartEmpty);
  // Takes `bytes` as the file's content, read once by a caller that needs
  // the very same bytes for something else too (their hash, say).
  struct TFromBytes {};
  TIniFile(std::string path, TFromBytes, std::string_view bytes);

  // UpdateFile creates the file's missing folder (mode 0700) first.
  void SetCreateFolder(bool on) { createFolder_ = on; }

  // The file's full path, as used in the error message.
  const std::string& FileName() const { return path_; }

  std::string ReadString(std::string_view section, std::string_view key, std::string_view defaultValue) const;
  // Decimal with an optional sign, or "0x"/"0X" followed by up to eight hex
  // digits (taken as the 32-bit pattern, so 0xFFFFFFFF is -1); anything else,
  // and decimals outside the 32-bit range, give the default.
  std::int32_t ReadInteger(std::string_view section, std::string_view key, std::int32_t defaultValue) const;
  // Any non-zero integer is true.
  bool ReadBool(std::string_view section, std::string_view key, bool defaultValue) const;

  // False, with nothing changed, when the section or key name is empty after
  // trimming or would break the line format (line breaks, ']' in a section,
  // '=' in a key, a key starting with '[' or ';'). A value is cut at its first
  // line break; a value that the reading rules would alter (leading or
  // trailing blanks, enclosing matching quotes) is written inside one more
  // pair of double quotes, so it reads back exactly.
  bool WriteString(std::string_view section, std::string_view key, std::string_view value);
  bool WriteInteger(std::string_view section, std::string_view key, std::int32_t value);
  bool WriteBool(std::string_view section, std::string_view key, bool value);  // "1" / "0"

  // What `text` written after "key=" in a file reads back as: without the
  // blanks around it and one pair of enclosing quotes, cut as ReadString cuts.
  static std::string ValueAsRead(std::string_view text);

  // True after a write that changed the content held in memory.
  bool IsModified() const { return modified_; }

  // Sets this object's writes into the file as it is now (unless started
  // empty), writes the result to a temporary file beside the target,
  // flushes it to disk and renames it over the target. Nothing to do when
  // that changes nothing. Refused, with the file left alone: a target
  // that is not a regular file or that cannot be read; one whose
  // permission bits deny writing (root included); a symbolic link that is
  // not the user's own or that names anything but the user's own regular
  // file. A new file gets mode 0600, a replaced one keeps its mode. On
  // failure the previous file is left as it was, the temporary file is
  // removed and the writes stay in memory, so a later call can retry.
  TIniSaveResult UpdateFile();

  // The whole file as it would be written (CR LF after every line).
  std::string Content() const;

 private:
  struct TSection {
    std::string header;              // the raw "[name]" line; empty for the lines before the first section
    std::vector<std::string> lines;  // raw lines after the header, without line ends
    std::unordered_map<std::string, std::size_t> keys;  // folded key -> first line holding it
  };

  struct TWritten {
    std::string section, key, value;
  };

  void Parse(std::string_view bytes);
  void Remember(std::string_view section, std::string_view key, std::string_view value);
  // Replaces the content by `bytes` with the remembered writes set into it;
  // true when they changed it.
  bool Rebase(std::string_view bytes);
  void Forget();
  void IndexLine(TSection& section, std::size_t lineIndex);
  const std::string* FindRawValue(std::string_view section, std::string_view key) const;

  std::string path_;
  std::vector<TSection> sections_;  // sections_[0] holds the lines before the first section
  std::unordered_map<std::string, std::size_t> sectionIndex_;  // folded name -> first section of that name
  bool modified_ = false;
  bool startEmpty_ = false;
  bool createFolder_ = false;
  std::vector<TWritten> written_;  // every write since the last save, one per key, in first-write order
  std::unordered_map<std::string, std::size_t> writtenIndex_;  // folded "section\0key" -> entry
};

}  // namespace dtu
