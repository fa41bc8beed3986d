/*
 * Splits CSV text into records, each tagged with the line it starts on. TCsvReader makes one pass,
 * using at_ as its position and line_ as its line count. Read skips blank lines and hands each
 * record to ReadFields, which takes each field through ReadQuoted or ReadPlain. Those call Fail at
 * the first malformed field; Read then stops and returns only the error, with no records.
 */
#include "cli/CsvRecords.h"

namespace dtu::cli {
namespace {

bool LineEnd(char c) { return c == '\r' || c == '\n'; }

class TCsvReader {
 public:
  explicit TCsvReader(std::string_view text) : text_(text) {}

  TCsvRead Read() {
    // ErrorLine 0 means no error, since lines count from 1.
    while (at_ < text_.size() && read_.ErrorLine == 0) {
      if (LineEnd(text_[at_])) {
        SkipLineEnd();
        continue;
      }
      TCsvRecord record;
      record.Line = line_;
      ReadFields(record.Fields);
      if (read_.ErrorLine == 0) read_.Records.push_back(std::move(record));
    }
    // Records read before the error are dropped, so the caller gets all records or none.
    if (read_.ErrorLine != 0) read_.Records.clear();
    return std::move(read_);
  }

 private:
  // CR LF, LF or CR: one line end.
  void SkipLineEnd() {
    // For CR LF the CR is skipped here, so the pair ends only one line.
    if (text_[at_] == '\r' && at_ + 1 < text_.size() && text_[at_ + 1] == '\n') ++at_;
    ++at_;
    ++line_;
  }

  void Fail(int line, std::string why) {
    read_.ErrorLine = line;
    read_.Error = std::move(why);
  }

  void ReadFields(std::vector<std::string>& fields) {
    for (;;) {
      std::string field;
      if (at_ < text_.size() && text_[at_] == '"') {
        if (!ReadQuoted(field)) return;
      } else if (!ReadPlain(field)) {
        return;
      }
      fields.push_back(std::move(field));
      if (at_ < text_.size() && text_[at_] == ',') {
        ++at_;
        continue;
      }
      // A comma before the end still adds a field: "a,\n" gives "a" and "".
      if (at_ < text_.size()) SkipLineEnd();
      return;
    }
  }

  bool ReadQuoted(std::string& field) {
    // Embedded line breaks can advance line_, so an unclosed quote is reported on the line where
    // the field opened.
    const int start = line_;
    ++at_;
    for (;;) {
      if (at_ >= text_.size()) {
        Fail(start, "the quoted field that begins here has no closing quote");
        return false;
      }
      const char c = text_[at_];
      if (c == '"') {
        // A doubled quote stands for one: "a""b" reads as a"b.
        if (at_ + 1 < text_.size() && text_[at_ + 1] == '"') {
          field += '"';
          at_ += 2;
          continue;
        }
        ++at_;
        break;
      }
      // A line break inside the quotes is part of the value; the lines still count.
      if (c == '\n' || (c == '\r' && !(at_ + 1 < text_.size() && text_[at_ + 1] == '\n'))) ++line_;
      field += c;
      ++at_;
    }
    // After the closing quote only a comma, a line end or the end of text may follow.
    if (at_ < text_.size() && text_[at_] != ',' && !LineEnd(text_[at_])) {
      Fail(line_, "text after the closing quote of a field (a quote inside a quoted field is written \"\")");
      return false;
    }
    return true;
  }

  bool ReadPlain(std::string& field) {
    while (at_ < text_.size() && text_[at_] != ',' && !LineEnd(text_[at_])) {
      if (text_[at_] == '"') {
        Fail(line_, "a quote inside a field that does not begin with one (quote the whole field and write the quote \"\")");
        return false;
      }
      field += text_[at_++];
    }
    return true;
  }

  std::string_view text_;
  std::size_t at_ = 0;
  int line_ = 1;
  TCsvRead read_;
};

}  // namespace

TCsvRead ReadCsvRecords(std::string_view text) { return TCsvReader(text).Read(); }

}  // namespace dtu::cli
