/*
 * Reads and checks the text files dtuctl is given and turns them into GBK. LooksLikeUtf8 and
 * EncodingProblem decide whether the bytes fit the chosen TFileEncoding. WithoutMark drops a UTF-8
 * byte order mark. TextAsGbk converts one text, and ConfigTextAsGbk converts a whole Cfg.ini line
 * by line so that a failure can name its line and key. ReadConfigFile runs them in order: read the
 * file, check its encoding, then convert it.
 */
#include "cli/FileEncoding.h"

#include "cli/Utf8Sequence.h"
#include "support/ControlEscape.h"
#include "support/Gbk.h"
#include "support/RegularFile.h"
#include "vocab/ParameterTable.h"

namespace dtu::cli {
namespace {

constexpr std::string_view kUtf8Mark = "\xEF\xBB\xBF";

// Only spaces and tabs are trimmed. A line's carriage return, if it has one, stays part of the
// value.
std::string_view TrimBlanks(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  return s;
}

// The first byte of `text` that starts no well-formed UTF-8, or npos.
std::size_t FirstNotUtf8(std::string_view text) {
  // ASCII bytes are stepped over one at a time. Any other byte must start a sequence that
  // Utf8Length accepts, and a length of 0 marks the first bad byte.
  for (std::size_t at = 0; at < text.size();) {
    if (static_cast<unsigned char>(text[at]) < 0x80) {
      ++at;
    } else if (const std::size_t length = Utf8Length(text, at); length > 0) {
      at += length;
    } else {
      return at;
    }
  }
  return std::string_view::npos;
}

// Calls `each(line, number)` for every line of `text` (from 1), its line
// feed left out; stops at the first that gives a non-empty text, and
// returns that. No UTF-8 or GBK character holds a line feed.
template <class Each>
std::string ForEachLine(std::string_view text, Each each) {
  int number = 1;
  // Using `<=` lets an empty text still give one empty line, and lets a text that ends in a line
  // feed give a final empty line. "a\n" is seen as "a", then "".
  for (std::size_t start = 0; start <= text.size(); ++number) {
    std::size_t end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    if (std::string why = each(text.substr(start, end - start), number); !why.empty()) return why;
    start = end + 1;
  }
  return {};
}

}  // namespace

bool LooksLikeUtf8(std::string_view bytes) {
  // A byte order mark settles the question before any scan is made.
  if (bytes.starts_with(kUtf8Mark)) return true;
  bool beyondAscii = false;
  bool wide = false;  // a sequence of 3 or 4 bytes
  for (std::size_t at = 0; at < bytes.size();) {
    if (static_cast<unsigned char>(bytes[at]) < 0x80) {
      ++at;
      continue;
    }
    const std::size_t length = Utf8Length(bytes, at);
    // One ill-formed sequence means the file is read as GBK at once, whatever came before it.
    if (length == 0) return false;
    beyondAscii = true;
    wide = wide || length >= 3;
    at += length;
  }
  // Take "caf\xC3\xA9": only a 2-byte sequence is found, so `wide` stays false and the file counts
  // as GBK. Any Chinese character is 3 bytes and makes `wide` true.
  return beyondAscii && wide;
}

std::string EncodingProblem(std::string_view bytes, const std::string& name, TFileEncoding encoding) {
  switch (encoding) {
    case TFileEncoding::Checked:
      if (LooksLikeUtf8(bytes)) return name + " looks like UTF-8; save it as GBK, or pass --encoding utf-8";
      return {};
    case TFileEncoding::Gbk:
      if (bytes.starts_with(kUtf8Mark))
        return name + " begins with a UTF-8 byte order mark: save it as GBK, or pass --encoding utf-8";
      return {};
    case TFileEncoding::Utf8:
      return ForEachLine(WithoutMark(bytes, encoding), [&](std::string_view line, int number) -> std::string {
        if (FirstNotUtf8(line) == std::string_view::npos) return {};
        return name + " line " + std::to_string(number) + ": bytes that are no UTF-8 text (--encoding utf-8)";
      });
  }
  // This is reached only by a value outside the three enumerators.
  return {};
}

std::string_view WithoutMark(std::string_view bytes, TFileEncoding encoding) {
  if (encoding == TFileEncoding::Utf8 && bytes.starts_with(kUtf8Mark)) bytes.remove_prefix(kUtf8Mark.size());
  return bytes;
}

std::string TextAsGbk(std::string_view text, TFileEncoding encoding, std::string& gbk) {
  if (encoding != TFileEncoding::Utf8) {
    gbk = text;
    return {};
  }
  // A character GBK lacks becomes '?', which does not convert back.
  std::string converted = Utf8ToGbk(text);
  // If the whole text survives the trip back to UTF-8 unchanged, no character was lost. Only when
  // it does not is each character tested on its own to find the one to name.
  if (GbkToUtf8(converted) == text) {
    gbk = std::move(converted);
    return {};
  }
  for (std::size_t at = 0; at < text.size();) {
    const std::size_t length = static_cast<unsigned char>(text[at]) < 0x80 ? 1 : Utf8Length(text, at);
    // A byte that starts no UTF-8 sequence, or a text where no single character fails on its own,
    // gives this fixed text. The result is therefore never empty on failure.
    if (length == 0) return "\xEF\xBF\xBD";
    const std::string_view character = text.substr(at, length);
    if (GbkToUtf8(Utf8ToGbk(character)) != character) return std::string(character);
    at += length;
  }
  return "\xEF\xBF\xBD";
}

std::string ConfigTextAsGbk(std::string_view bytes, const std::string& name, TFileEncoding encoding,
                            std::string& gbk) {
  if (encoding != TFileEncoding::Utf8) {
    gbk = bytes;
    return {};
  }
  std::string converted;
  // Each converted line gets a line feed appended. The feeds of the source are then rebuilt
  // exactly: "a\nb" gives "a\n", "b\n", and is cut back to "a\nb".
  std::string why = ForEachLine(WithoutMark(bytes, encoding), [&](std::string_view line, int number) {
    std::string lineGbk;
    const std::string lacking = TextAsGbk(line, encoding, lineGbk);
    if (lacking.empty()) {
      converted += lineGbk;
      converted += '\n';
      return std::string();
    }
    const std::string at = name + " line " + std::to_string(number) + ": ";
    const std::size_t equals = line.find('=');
    const std::string_view key = TrimBlanks(line.substr(0, equals));
    // A line that is no `key=value`, a section header and a `;` comment have no key to name. For
    // these only the character is quoted.
    if (equals == std::string_view::npos || key.empty() || key.front() == '[' || key.front() == ';')
      return at + "\"" + lacking + "\" is a character GBK lacks";
    // For a key IsSecret accepts, the offending character is withheld, so none of the value
    // reaches the message.
    if (IsSecret(key)) return at + "the value of " + std::string(key) + " holds a character GBK lacks";
    return at + "the value of " + EscapeForLine(key) + " holds \"" + lacking + "\", a character GBK lacks";
  });
  if (!why.empty()) return why;
  // ForEachLine calls the lambda at least once, so `converted` holds at least one line feed here.
  converted.pop_back();  // the line feed the last line did not have
  gbk = std::move(converted);
  return {};
}

std::string ReadConfigFile(const std::string& path, TFileEncoding encoding, std::string& bytes, std::string& gbk) {
  // `bytes` is filled before the encoding checks, so the caller holds the raw file even when a
  // later step refuses it.
  if (const TFileFailure failed = ReadRegularFile(path, bytes)) return "cannot read " + path + ": " + failed.reason;
  if (std::string why = EncodingProblem(bytes, path, encoding); !why.empty()) return why;
  return ConfigTextAsGbk(bytes, path, encoding, gbk);
}

}  // namespace dtu::cli
