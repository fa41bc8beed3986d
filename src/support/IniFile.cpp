/*
 * Keeps a profile file in memory as sections of raw lines, indexed by folded name from section
 * name to its first section and from key to its first line. Parse fills both; reads find a line
 * through FindRawValue and decode it on each call. Each write edits the lines and is also recorded
 * once per key. UpdateFile can then re-read the file on disk, Rebase the recorded writes onto it
 * and replace it, and Forget then clears the record.
 */
#include "support/IniFile.h"

#include <cerrno>
#include <climits>
#include <filesystem>
#include <optional>

#include "support/AppFolder.h"
#include "support/FilePath.h"
#include "support/RegularFile.h"
#include "support/SaveTarget.h"

namespace dtu {
namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f'; }

std::string_view Trim(std::string_view s) {
  while (!s.empty() && IsBlank(s.front())) s.remove_prefix(1);
  while (!s.empty() && IsBlank(s.back())) s.remove_suffix(1);
  return s;
}

bool IsGbkLead(unsigned char c) { return c >= 0x81 && c <= 0xFE; }

// Upper-cases ASCII letters, leaving both bytes of a double-byte GBK
// character alone (a trail byte may look like an ASCII letter).
std::string Fold(std::string_view s) {
  std::string out(s);
  for (std::size_t i = 0; i < out.size(); ++i) {
    const auto c = static_cast<unsigned char>(out[i]);
    // A lead byte skips its trail byte, which may fall in the ASCII letter range: 'ab' followed by
    // the pair 0xB0 0x61 folds to 'AB' 0xB0 0x61.
    if (IsGbkLead(c) && i + 1 < out.size()) {
      ++i;
    } else if (c >= 'a' && c <= 'z') {
      out[i] = static_cast<char>(c - 'a' + 'A');
    }
  }
  return out;
}

// The first MaxValueLength bytes, without splitting a double-byte character.
std::string CutToBuffer(std::string_view s) {
  if (s.size() <= TIniFile::MaxValueLength) return std::string(s);
  std::size_t end = 0;
  // s is longer than the limit here, so s[end] is in range. With 2046 single bytes and then a lead
  // byte, the pair would end at 2048, so 2046 bytes are kept.
  while (end < TIniFile::MaxValueLength) {
    const std::size_t step = IsGbkLead(static_cast<unsigned char>(s[end])) ? 2 : 1;
    if (end + step > TIniFile::MaxValueLength) break;
    end += step;
  }
  return std::string(s.substr(0, end));
}

bool IsQuote(char c) { return c == '"' || c == '\''; }

bool HasMatchingQuotes(std::string_view s) { return s.size() >= 2 && IsQuote(s.front()) && s.back() == s.front(); }

std::string_view StripQuotes(std::string_view s) { return HasMatchingQuotes(s) ? s.substr(1, s.size() - 2) : s; }

// "[name]" with optional blanks around; the name is what stands before the first ']'.
bool ParseHeader(std::string_view line, std::string_view& name) {
  const std::string_view t = Trim(line);
  if (t.empty() || t.front() != '[') return false;
  // Text after the first ']' is ignored, so '[a]b' opens section 'a', and '[]' is still a header,
  // with an empty name.
  const std::size_t close = t.find(']');
  if (close == std::string_view::npos) return false;
  name = Trim(t.substr(1, close - 1));
  return true;
}

// "key=value": both trimmed. Comments, lines without '=' and "=value" are no keys.
bool ParseKeyLine(std::string_view line, std::string_view& key, std::string_view& value) {
  const std::string_view t = Trim(line);
  if (t.empty() || t.front() == ';') return false;
  const std::size_t eq = t.find('=');
  if (eq == std::string_view::npos) return false;
  key = Trim(t.substr(0, eq));
  value = Trim(t.substr(eq + 1));
  return !key.empty();
}

bool HasLineBreak(std::string_view s) { return s.find_first_of("\r\n") != std::string_view::npos; }

bool ValidSectionName(std::string_view name) {
  return !name.empty() && !HasLineBreak(name) && name.find(']') == std::string_view::npos;
}

bool ValidKeyName(std::string_view key) {
  // A key starting with '[' could make its line read as a header ('[a]=1' would open section 'a'),
  // and one starting with ';' could make it read as a comment.
  return !key.empty() && !HasLineBreak(key) && key.find('=') == std::string_view::npos && key.front() != '[' &&
         key.front() != ';';
}

// The value as it goes to the file: cut at a line break (the format cannot
// hold one), and quoted once more when reading would otherwise change it.
std::string EncodeValue(std::string_view value) {
  const std::size_t brk = value.find_first_of("\r\n");
  if (brk != std::string_view::npos) value = value.substr(0, brk);
  // Quotes are added only where reading would change the value: ' x' would lose its blank, and a
  // value already in matching quotes gets a second pair for reading to strip.
  const bool altered = !value.empty() && (IsBlank(value.front()) || IsBlank(value.back()) || HasMatchingQuotes(value));
  if (!altered) return std::string(value);
  std::string out;
  out.reserve(value.size() + 2);
  out += '"';
  out += value;
  out += '"';
  return out;
}

bool ParseDecimal(std::string_view s, std::int32_t& out) {
  bool negative = false;
  if (!s.empty() && (s.front() == '+' || s.front() == '-')) {
    negative = s.front() == '-';
    s.remove_prefix(1);
  }
  if (s.empty()) return false;
  std::int64_t v = 0;
  for (char c : s) {
    if (c < '0' || c > '9') return false;
    v = v * 10 + (c - '0');
    // The magnitude may reach 2147483648 so that -2147483648 parses; the bound also keeps the
    // 64-bit value from overflowing on long digit strings.
    if (v > static_cast<std::int64_t>(INT32_MAX) + 1) return false;
  }
  if (negative) v = -v;
  if (v < INT32_MIN || v > INT32_MAX) return false;
  out = static_cast<std::int32_t>(v);
  return true;
}

bool ParseHex(std::string_view digits, std::int32_t& out) {
  if (digits.empty()) return false;
  std::uint64_t v = 0;
  for (char c : digits) {
    int d = 0;
    if (c >= '0' && c <= '9') {
      d = c - '0';
    } else if (c >= 'a' && c <= 'f') {
      d = c - 'a' + 10;
    } else if (c >= 'A' && c <= 'F') {
      d = c - 'A' + 10;
    } else {
      return false;
    }
    v = v * 16 + static_cast<std::uint64_t>(d);
    if (v > 0xFFFFFFFFu) return false;
  }
  out = static_cast<std::int32_t>(static_cast<std::uint32_t>(v));
  return true;
}

std::string AbsolutePath(const std::string& path) {
  std::error_code ec;
  const std::filesystem::path abs = std::filesystem::absolute(PathOf(path), ec);
  return ec ? path : TextOf(abs);
}

}  // namespace

TIniFile::TIniFile(std::string path) : path_(AbsolutePath(path)) {
  // Section 0 exists before parsing, so the lines before the first header always have a place and
  // Parse can start at index 0.
  sections_.emplace_back();
  std::string bytes;
  // A TFileFailure is true on error, so only a successful read is parsed; an unreadable file
  // leaves just the empty section 0.
  if (!ReadRegularFile(path_, bytes)) Parse(bytes);
}

TIniFile::TIniFile(std::string path, TStartEmpty) : path_(AbsolutePath(path)), startEmpty_(true) {
  sections_.emplace_back();
}

TIniFile::TIniFile(std::string path, TFromBytes, std::string_view bytes) : path_(AbsolutePath(path)) {
  sections_.emplace_back();
  Parse(bytes);
}

void TIniFile::Parse(std::string_view bytes) {
  std::size_t current = 0;
  while (!bytes.empty()) {
    const std::size_t lf = bytes.find('\n');
    std::string_view line = bytes.substr(0, lf);
    // Without an LF the rest is the last line; a final LF ends the input without adding an empty
    // line, so 'a\n' gives one line.
    bytes.remove_prefix(lf == std::string_view::npos ? bytes.size() : lf + 1);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);

    std::string_view name;
    if (ParseHeader(line, name)) {
      // A repeated header still opens a section of its own whose lines are kept and written back,
      // but the index keeps pointing to the first one.
      current = sections_.size();
      TSection& section = sections_.emplace_back();
      section.header = std::string(line);
      sectionIndex_.emplace(Fold(name), current);  // the first section of a name wins
      continue;
    }
    TSection& section = sections_[current];
    section.lines.emplace_back(line);
    if (current != 0) IndexLine(section, section.lines.size() - 1);
  }
}

void TIniFile::IndexLine(TSection& section, std::size_t lineIndex) {
  std::string_view key;
  std::string_view value;
  // emplace leaves an existing entry alone, so a later duplicate key is kept as a line but is
  // never found.
  if (ParseKeyLine(section.lines[lineIndex], key, value)) section.keys.emplace(Fold(key), lineIndex);
}

const std::string* TIniFile::FindRawValue(std::string_view section, std::string_view key) const {
  const auto s = sectionIndex_.find(Fold(Trim(section)));
  if (s == sectionIndex_.end()) return nullptr;
  const TSection& sec = sections_[s->second];
  const auto k = sec.keys.find(Fold(Trim(key)));
  if (k == sec.keys.end()) return nullptr;
  return &sec.lines[k->second];
}

std::string TIniFile::ReadString(std::string_view section, std::string_view key, std::string_view defaultValue) const {
  const std::string* line = FindRawValue(section, key);
  if (line == nullptr) {
    while (!defaultValue.empty() && IsBlank(defaultValue.back())) defaultValue.remove_suffix(1);
    return CutToBuffer(defaultValue);
  }
  std::string_view k;
  std::string_view value;
  // Only key lines are indexed and writes keep them so, so this parse succeeds; the value may
  // still carry its quotes.
  ParseKeyLine(*line, k, value);
  return CutToBuffer(StripQuotes(value));
}

std::string TIniFile::ValueAsRead(std::string_view text) { return CutToBuffer(StripQuotes(Trim(text))); }

std::int32_t TIniFile::ReadInteger(std::string_view section, std::string_view key, std::int32_t defaultValue) const {
  const std::string stored = ReadString(section, key, "");
  const std::string_view text = stored;
  std::int32_t value = 0;
  if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
    return ParseHex(text.substr(2), value) ? value : defaultValue;
  }
  return ParseDecimal(text, value) ? value : defaultValue;
}

bool TIniFile::ReadBool(std::string_view section, std::string_view key, bool defaultValue) const {
  return ReadInteger(section, key, defaultValue ? 1 : 0) != 0;
}

bool TIniFile::WriteString(std::string_view section, std::string_view key, std::string_view value) {
  section = Trim(section);
  key = Trim(key);
  if (!ValidSectionName(section) || !ValidKeyName(key)) return false;
  // Recorded even when the value in memory is already the same, since the file on disk may hold
  // another value by the time UpdateFile rebases onto it.
  Remember(section, key, value);
  const std::string encoded = EncodeValue(value);

  const std::string foldedSection = Fold(section);
  const auto s = sectionIndex_.find(foldedSection);
  if (s == sectionIndex_.end()) {
    const std::size_t index = sections_.size();
    TSection& created = sections_.emplace_back();
    created.header = "[" + std::string(section) + "]";
    created.lines.push_back(std::string(key) + "=" + encoded);
    created.keys.emplace(Fold(key), 0);
    sectionIndex_.emplace(foldedSection, index);
    modified_ = true;
    return true;
  }

  TSection& sec = sections_[s->second];
  const std::string foldedKey = Fold(key);
  const auto k = sec.keys.find(foldedKey);
  if (k != sec.keys.end()) {
    std::string& line = sec.lines[k->second];
    std::string_view oldKey;
    std::string_view oldValue;
    ParseKeyLine(line, oldKey, oldValue);
    // Compared with the raw text after '=', so 'Baud = 9600' written with '9600' keeps its spaces,
    // while '19200' rewrites it as 'Baud=19200', in the key's old spelling.
    if (oldValue == encoded) return true;  // same value: keep the line as it stands
    line = std::string(oldKey) + "=" + encoded;
    modified_ = true;
    return true;
  }

  // After the last non-blank line, so blank lines before the next section stay there.
  std::size_t at = sec.lines.size();
  while (at > 0 && Trim(sec.lines[at - 1]).empty()) --at;
  sec.lines.insert(sec.lines.begin() + static_cast<std::ptrdiff_t>(at), std::string(key) + "=" + encoded);
  // Only blank lines followed the insertion point, so no indexed line moved.
  sec.keys.emplace(foldedKey, at);
  modified_ = true;
  return true;
}

bool TIniFile::WriteInteger(std::string_view section, std::string_view key, std::int32_t value) {
  return WriteString(section, key, std::to_string(value));
}

bool TIniFile::WriteBool(std::string_view section, std::string_view key, bool value) {
  return WriteString(section, key, value ? "1" : "0");
}

std::string TIniFile::Content() const {
  std::size_t size = 0;
  for (const TSection& sec : sections_) {
    if (!sec.header.empty()) size += sec.header.size() + 2;
    for (const std::string& line : sec.lines) size += line.size() + 2;
  }
  std::string out;
  out.reserve(size);
  for (const TSection& sec : sections_) {
    if (!sec.header.empty()) {
      out += sec.header;
      out += "\r\n";
    }
    for (const std::string& line : sec.lines) {
      out += line;
      out += "\r\n";
    }
  }
  return out;
}

void TIniFile::Remember(std::string_view section, std::string_view key, std::string_view value) {
  std::string id = Fold(section);
  // A NUL between the folded names keeps 'ab' with 'c' apart from 'a' with 'bc'.
  id += '\0';
  id += Fold(key);
  const auto [at, added] = writtenIndex_.emplace(std::move(id), written_.size());
  if (added) {
    written_.push_back({std::string(section), std::string(key), std::string(value)});
  } else {
    // A repeated write only replaces the value, so the key keeps its first-write place in the
    // replay order.
    written_[at->second].value.assign(value);
  }
}

bool TIniFile::Rebase(std::string_view bytes) {
  // The fresh object holds only `bytes`; replaying through its WriteString repeats the checks,
  // encoding and placement, and its own record of writes is dropped with it.
  TIniFile fresh(path_, TStartEmpty{});
  fresh.Parse(bytes);
  for (const TWritten& w : written_) fresh.WriteString(w.section, w.key, w.value);
  sections_ = std::move(fresh.sections_);
  sectionIndex_ = std::move(fresh.sectionIndex_);
  // fresh.modified_ is set only when a replayed write changed the disk content, so writes the file
  // already holds cause no save.
  return fresh.modified_;
}

TIniSaveResult TIniFile::UpdateFile() {
  if (!modified_ && written_.empty()) return {};
  const auto fail = [this](const TFileFailure& why) {
    return TIniSaveResult{false, "Unable to write to " + path_, why.error, why.reason};
  };

  TSaveTarget target;
  if (const TFileFailure refused = FindSaveTarget(path_, target)) return fail(refused);

  // What the file holds now, with this object's writes set into it: keys and
  // sections that another program added meanwhile are kept.
  bool changed = modified_;
  // When the object started empty, the content in memory replaces the file as it is, and modified_
  // alone decides.
  if (!startEmpty_) {
    std::string onDisk;
    // A target that does not exist yet rebases onto empty content, so only the recorded writes are
    // written.
    if (target.Exists) {
      if (const TFileFailure read = ReadRegularFile(target.Path, onDisk)) return fail(read);
    }
    changed = Rebase(onDisk);
  }
  // The file already holds every write, so the record is cleared and the file is left untouched.
  if (!changed) {
    Forget();
    return {};
  }
  if (const TFileFailure refused = CheckReplaceable(target)) return fail(refused);

  if (createFolder_) {
    const std::size_t slash = LastSeparator(target.Path);
    // slash > 0 skips a path whose only separator is the leading root, such as '/Cfg.ini'.
    if (slash != std::string::npos && slash > 0) {
      if (const int error = MakePrivateFolder(target.Path.substr(0, slash)); error != 0) return fail(FailureOf(error));
    }
  }
  // A new file holds the module's command password: for the user alone.
  const std::uint32_t mode = target.Exists ? target.Mode : 0600;
  if (const TFileFailure written = ReplaceFile(target.Path, Content(), mode)) return fail(written);
  // Cleared only after the replace succeeded; each failure above returns first and leaves the
  // writes for a retry.
  Forget();
  return {};
}

void TIniFile::Forget() {
  written_.clear();
  writtenIndex_.clear();
  modified_ = false;
}

}  // namespace dtu
