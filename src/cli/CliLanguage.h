#pragma once
// The language table for the command-line tool: the built-in catalogue in
// English, without reading or writing lang.txt (a script's results must not
// depend on a file beside the program, and the tool writes none).
namespace dtu::cli {

class TCliLanguage {
 public:
  TCliLanguage();
  ~TCliLanguage();
  TCliLanguage(const TCliLanguage&) = delete;
  TCliLanguage& operator=(const TCliLanguage&) = delete;
};

}  // namespace dtu::cli
