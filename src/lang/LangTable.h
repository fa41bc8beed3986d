#pragma once
// The two-language text table: built-in rows plus the rows of lang.txt, which
// take precedence. Every text is GBK bytes.
#include <string>
#include <string_view>
#include <vector>

namespace dtu {

class TLangList {
 public:
  std::vector<std::string> FileNames, FileCnTexts, FileEnTexts;  // rows of lang.txt, file order
  std::vector<std::string> Names, CnTexts, EnTexts;              // built-in rows, in order added
  bool IsChinese = false;

  void AddText(std::string_view name, std::string_view cn, std::string_view en);

  // File rows first, then built-in rows; in each, by name, then Chinese text,
  // then English text (case-insensitive). No match gives the key itself.
  std::string GetText(std::string_view key) const;

  // True when the user's message locale (LC_ALL, LC_MESSAGES, LANG) is Chinese.
  static bool SystemLanguageIsChinese();

  // Writes the built-in rows as lang.txt, in one atomic replacement: the
  // file is whole or absent. Throws std::system_error when the file cannot
  // be created or written.
  void SaveToFile(const std::string& path) const;

  // Appends the rows of the file; read failures, and anything but a regular
  // file (a FIFO is never waited on), are ignored silently.
  void LoadFromFile(const std::string& path);

  // Creates the file when missing (may throw as SaveToFile), sets IsChinese
  // from the system, reads the file.
  void Load(const std::string& path);
};

// The process-wide table, alive from InitLanguage to FreeLanguage.
extern TLangList* LangTable;

// Creates LangTable, adds the built-in catalogue and loads `folder` + "lang.txt"
// (folder ends in '/'; empty means AppDataFolder()), creating a missing
// folder with mode 0700. May throw as Load does, or with the reason the
// folder cannot be created; the table then stays usable with its built-in
// rows.
void InitLanguage(const std::string& folder = {});
void FreeLanguage();

// LangTable->GetText(key); the key itself when no table exists.
std::string LangText(std::string_view key);

}  // namespace dtu
