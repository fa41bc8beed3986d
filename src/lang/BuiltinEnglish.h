#pragma once
// The language table of a program without lang.txt: the built-in catalogue
// in English, neither read from nor written to a file (a script's results
// must not depend on a file beside the program). Held while it lives.
namespace dtu {

class TBuiltinEnglish {
 public:
  TBuiltinEnglish();
  ~TBuiltinEnglish();
  TBuiltinEnglish(const TBuiltinEnglish&) = delete;
  TBuiltinEnglish& operator=(const TBuiltinEnglish&) = delete;
};

}  // namespace dtu
