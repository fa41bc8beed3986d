#pragma once
// Enough of a terminal to replay what a program wrote to it: printable
// text, CR, LF, BEL, cursor up (ESC [ n A), erase line (ESC [ 2K, ESC [ K)
// and colours (ESC [ n m, not kept). Any other control sequence fails the
// test: the station's live view uses no more than these.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace dtu::cli::test {

class TerminalScreen {
 public:
  void Play(const std::string& text) {
    for (std::size_t i = 0; i < text.size(); ++i) {
      const char c = text[i];
      if (c == '\033') {
        ASSERT_LT(i + 1, text.size()) << "a control sequence cut short";
        ASSERT_EQ(text[i + 1], '[') << "not a control sequence of the kinds expected";
        std::size_t end = i + 2;
        while (end < text.size() && !(text[end] >= 0x40 && text[end] <= 0x7E)) ++end;
        ASSERT_LT(end, text.size()) << "a control sequence cut short";
        const std::string params = text.substr(i + 2, end - i - 2);
        switch (text[end]) {
          case 'A': row_ = std::max(0, row_ - (params.empty() ? 1 : std::stoi(params))); break;
          case 'K':
            if (params.empty() || params == "0") Line().resize(std::min(Line().size(), col_));
            else if (params == "2") Line().clear();
            else FAIL() << "erase " << params;
            break;
          case 'm': break;
          default: FAIL() << "unexpected control sequence ESC [" << params << text[end];
        }
        i = end;
      } else if (c == '\r') {
        col_ = 0;
      } else if (c == '\n') {
        ++row_;
        col_ = 0;  // as a terminal's line discipline (ONLCR) has it
      } else if (c != '\a') {
        std::string& line = Line();
        if (line.size() < col_) line.resize(col_, ' ');
        if (col_ < line.size()) line[col_] = c;
        else line += c;
        ++col_;
      }
    }
  }

  // The lines from the top, trailing blank lines left out (a line's bytes,
  // not its columns: a character of several bytes is written byte by byte).
  std::vector<std::string> Lines() const {
    std::vector<std::string> lines = lines_;
    while (!lines.empty() && lines.back().empty()) lines.pop_back();
    return lines;
  }
  int Row() const { return row_; }

 private:
  std::string& Line() {
    if (lines_.size() <= static_cast<std::size_t>(row_)) lines_.resize(static_cast<std::size_t>(row_) + 1);
    return lines_[static_cast<std::size_t>(row_)];
  }

  std::vector<std::string> lines_;
  int row_ = 0;
  std::size_t col_ = 0;
};

}  // namespace dtu::cli::test
