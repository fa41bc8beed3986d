#include "lang/LangTable.h"

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <system_error>

#include "lang/Catalogue.h"
#include "support/AppFolder.h"
#include "support/FilePath.h"
#include "support/Gbk.h"
#include "support/RegularFile.h"

namespace dtu {

TLangList* LangTable = nullptr;

namespace {

const char kLineEnd[] = "\r\n";

// The two comment lines that head lang.txt (UTF-8 here, GBK in the file).
const char kHeaderCn[] = ";语言文件格式为: 名称|中文|英文，竖线分割，逗号与分号为注释，///为换行，空行自动忽略";
const char kHeaderEn[] =
    ";Language file format: Name|Chinese|English，vertical is delimiter， comma or semicolon is Comments，"
    "///is newline，Empty lines automatically ignored";

char AsciiUpper(unsigned char c) { return static_cast<char>((c >= 'a' && c <= 'z') ? c - 'a' + 'A' : c); }

bool IsGbkLeadByte(unsigned char c) { return c >= 0x81 && c <= 0xFE; }

// Equality with ASCII letters compared regardless of case. A GBK double-byte
// character is compared as a whole and exactly: its second byte may be an
// ASCII letter, and folding it would turn one character into another.
bool SameText(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  size_t i = 0;
  while (i < a.size()) {
    const auto ca = static_cast<unsigned char>(a[i]);
    const auto cb = static_cast<unsigned char>(b[i]);
    if (IsGbkLeadByte(ca) && i + 1 < a.size()) {
      if (ca != cb || a[i + 1] != b[i + 1]) return false;
      i += 2;
    } else {
      if (AsciiUpper(ca) != AsciiUpper(cb)) return false;
      ++i;
    }
  }
  return true;
}

// Index of the first row whose name, else Chinese, else English text equals
// the key; -1 when none does.
long FindRow(const std::vector<std::string>& names, const std::vector<std::string>& cn,
             const std::vector<std::string>& en, std::string_view key) {
  for (const auto* column : {&names, &cn, &en}) {
    for (size_t i = 0; i < column->size(); ++i) {
      if (SameText((*column)[i], key)) return static_cast<long>(i);
    }
  }
  return -1;
}

std::string ReplaceAll(std::string_view text, std::string_view from, std::string_view to) {
  std::string out;
  out.reserve(text.size());
  size_t pos = 0;
  while (true) {
    const size_t hit = text.find(from, pos);
    if (hit == std::string_view::npos) break;
    out.append(text.substr(pos, hit - pos));
    out.append(to);
    pos = hit + from.size();
  }
  out.append(text.substr(pos));
  return out;
}

// Empty texts stand for "not set"; the first non-empty variable decides.
std::string_view MessageLocale() {
  for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
    const char* value = std::getenv(name);
    if (value != nullptr && value[0] != '\0') return value;
  }
  return {};
}

[[noreturn]] void ThrowFileError(int error, const std::string& what, const std::string& path) {
  throw std::system_error(error, std::generic_category(), what + " " + path);
}

}  // namespace

void TLangList::AddText(std::string_view name, std::string_view cn, std::string_view en) {
  Names.emplace_back(name);
  CnTexts.emplace_back(cn);
  EnTexts.emplace_back(en);
}

std::string TLangList::GetText(std::string_view key) const {
  long row = FindRow(FileNames, FileCnTexts, FileEnTexts, key);
  if (row >= 0) return IsChinese ? FileCnTexts[static_cast<size_t>(row)] : FileEnTexts[static_cast<size_t>(row)];
  row = FindRow(Names, CnTexts, EnTexts, key);
  if (row >= 0) return IsChinese ? CnTexts[static_cast<size_t>(row)] : EnTexts[static_cast<size_t>(row)];
  return std::string(key);
}

bool TLangList::SystemLanguageIsChinese() {
  const std::string_view locale = MessageLocale();
  return locale.size() >= 2 && AsciiUpper(static_cast<unsigned char>(locale[0])) == 'Z' &&
         AsciiUpper(static_cast<unsigned char>(locale[1])) == 'H';
}

void TLangList::SaveToFile(const std::string& path) const {
  std::string content;
  content.append(Gbk(kHeaderCn)).append(kLineEnd);
  content.append(Gbk(kHeaderEn)).append(kLineEnd);
  content.append(" ").append(kLineEnd);
  for (size_t i = 0; i < Names.size(); ++i) {
    content.append(Names[i]).append("|");
    content.append(ReplaceAll(CnTexts[i], "\r\n", "///")).append("|");
    content.append(ReplaceAll(EnTexts[i], "\r\n", "///")).append(kLineEnd);
  }

  // Whole or absent: a disk that fills up must not leave a cut file that
  // every later start would take as complete.
  if (const TFileFailure failed = ReplaceFile(path, content, std::nullopt)) {
    ThrowFileError(failed.error, "cannot create language file", path);
  }
}

void TLangList::LoadFromFile(const std::string& path) {
  if (path.empty()) return;
  auto addLine = [this](std::string_view line) {
    if (line.empty() || line.front() == ';') return;
    const size_t first = line.find('|');
    if (first == std::string_view::npos) {
      FileNames.emplace_back();
      FileCnTexts.emplace_back();
      FileEnTexts.emplace_back();
      return;
    }
    const size_t second = line.find('|', first + 1);
    const size_t last = line.rfind('|');
    FileNames.emplace_back(line.substr(0, first));
    FileCnTexts.push_back(second == std::string_view::npos
                              ? std::string()
                              : ReplaceAll(line.substr(first + 1, second - first - 1), "///", "\n"));
    FileEnTexts.push_back(ReplaceAll(line.substr(last + 1), "///", "\n"));
  };

  // Lines are handed on as soon as they are complete, so a read error keeps
  // the rows before it; the unfinished line at the error is dropped. A
  // FIFO or a device is not read at all.
  std::string pending;
  const TFileFailure failed = ReadRegularFileInPieces(path, [&](std::string_view piece) {
    // Only the new bytes are searched, so a very long line costs linear time.
    size_t searchFrom = pending.size();
    pending.append(piece);
    size_t start = 0;
    size_t lf;
    while ((lf = pending.find('\n', searchFrom)) != std::string::npos) {
      size_t end = lf;
      if (end > start && pending[end - 1] == '\r') --end;
      addLine(std::string_view(pending).substr(start, end - start));
      start = searchFrom = lf + 1;
    }
    pending.erase(0, start);
  });
  if (!failed) addLine(pending);  // last line without LF
}

void TLangList::Load(const std::string& path) {
  std::error_code ec;
  const std::filesystem::file_status status = std::filesystem::status(PathOf(path), ec);
  if (ec || status.type() == std::filesystem::file_type::not_found) SaveToFile(path);
  IsChinese = SystemLanguageIsChinese();
  LoadFromFile(path);
}

void InitLanguage(const std::string& folder) {
  FreeLanguage();
  LangTable = new TLangList;
  AddBuiltinTexts(*LangTable);
  std::string base = folder.empty() ? AppDataFolder() : folder;
  if (!base.empty()) base = AsFolder(base);
  // A folder that cannot be made is the reason the file cannot be.
  if (const int error = MakePrivateFolder(base); error != 0) {
    ThrowFileError(error, "cannot create language file", base + "lang.txt");
  }
  LangTable->Load(base + "lang.txt");
}

void FreeLanguage() {
  delete LangTable;
  LangTable = nullptr;
}

std::string LangText(std::string_view key) { return LangTable != nullptr ? LangTable->GetText(key) : std::string(key); }

}  // namespace dtu
