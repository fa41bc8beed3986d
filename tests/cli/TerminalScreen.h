#pragma once
// Enough of a terminal to replay what a program wrote to it: printable
// text, CR, LF, BEL, cursor up (ESC [ n A), erase line (ESC [ 2K, ESC [ K),
// erase below (ESC [ J) and colours (ESC [ n m, not kept). Any other
// control sequence fails the test: the station's live view uses no more
// than these. Given a width (in bytes: ASCII text), a line wider than it
// wraps onto the next row, and a resize wraps the lines anew, joining the
// rows a line had wrapped onto first, as most terminal emulators do.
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
          case 'J':
            if (!params.empty() && params != "0") FAIL() << "erase display " << params;
            Line().resize(std::min(Line().size(), col_));
            lines_.resize(static_cast<std::size_t>(row_) + 1);
            wrapped_.resize(lines_.size());
            Wrapped(row_) = false;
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
        if (width_ > 0 && col_ >= width_) {
          Line();
          Wrapped(row_) = true;
          ++row_;
          col_ = 0;
        }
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

  explicit TerminalScreen(std::size_t width = 0) : width_(width) {}

  // The window made `width` wide: each line, its wrapped rows joined, is
  // wrapped anew; the cursor stays at its place in its line.
  void Resize(std::size_t width) {
    Line();
    std::vector<std::string> lines;
    std::vector<bool> wrapped;
    int row = 0;
    std::size_t col = 0;
    for (std::size_t at = 0; at < lines_.size();) {
      std::string line;
      std::size_t cursor = std::string::npos;
      for (;; ++at) {
        if (static_cast<int>(at) == row_) cursor = line.size() + col_;
        line += lines_[at];
        if (!(at < wrapped_.size() && wrapped_[at]) || at + 1 == lines_.size()) break;
      }
      ++at;
      if (cursor != std::string::npos) {
        row = static_cast<int>(lines.size() + (cursor > 0 && cursor == line.size() ? (cursor - 1) : cursor) / width);
        col = cursor - (static_cast<std::size_t>(row) - lines.size()) * width;
      }
      for (std::size_t from = 0; from == 0 || from < line.size(); from += width) {
        lines.push_back(line.substr(from, width));
        wrapped.push_back(from + width < line.size());
      }
    }
    lines_ = std::move(lines);
    wrapped_ = std::move(wrapped);
    row_ = row;
    col_ = col;
    width_ = width;
  }

 private:
  std::string& Line() {
    if (lines_.size() <= static_cast<std::size_t>(row_)) lines_.resize(static_cast<std::size_t>(row_) + 1);
    return lines_[static_cast<std::size_t>(row_)];
  }

  std::vector<bool>::reference Wrapped(int row) {
    if (wrapped_.size() <= static_cast<std::size_t>(row)) wrapped_.resize(static_cast<std::size_t>(row) + 1);
    return wrapped_[static_cast<std::size_t>(row)];
  }

  std::size_t width_ = 0;  // 0: as wide as any line
  std::vector<std::string> lines_;
  std::vector<bool> wrapped_;  // the row's line goes on on the next row
  int row_ = 0;
  std::size_t col_ = 0;
};

}  // namespace dtu::cli::test
