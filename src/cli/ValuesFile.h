#pragma once
// A values file: per-unit parameter values for a production line, as CSV
// (RFC 4180, see CsvRecords.h) in GBK like Cfg.ini. The header names the
// key column first, SN or IMEI, the identity that picks a unit's row; then
// parameter keys of Cfg.ini. Each row after it gives one unit its values.
// A file that looks like UTF-8 or bytes that are no GBK are refused rather
// than guessed at, unless --encoding says how to read it (FileEncoding.h);
// so are an unknown or repeated key, a row of another width, an empty or
// repeated identity, and a file without rows. Blanks around a key cell go
// as around a value in Cfg.ini: " A1" and "A1 " are both A1, one row.
//
// An identity a spreadsheet mangled is refused too, naming its row: one in
// scientific notation (1.20173E+18, 1,20173e18), and numbers whose digits
// past the 15th the spreadsheet cut, as it keeps 15 significant digits. The
// cut ones are told by their zeros: every identity of more than 15 digits
// in the file holds only zeros from its 16th digit on, and these zeros are
// at least 3 in all. Fewer could be chance (one real SN of 16 digits in ten
// ends in 0), and one long identity with another digit there shows that the
// column was not cut.
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "cli/FileEncoding.h"
#include "vocab/Vocabulary.h"

namespace dtu::cli {

struct TValuesRow {
  int Line = 0;                     // where it begins in the file
  std::string Identity;             // the key column's cell without its blanks (GBK)
  std::vector<std::string> Values;  // one per key, in the header's order (GBK)
};

struct TValuesFile {
  std::string Path;
  TCmd KeyColumn = TCmd::SN;  // SN or IMEI
  std::vector<TCmd> Keys;     // the parameter columns, in order
  std::vector<TValuesRow> Rows;
  std::string Sha256;  // of the bytes read, lower-case hex

  // The row of the unit with this identity, or nullptr.
  const TValuesRow* Find(std::string_view identity) const;

  std::map<std::string, std::size_t, std::less<>> Index;  // identity -> row
};

// Takes the file's bytes apart into `file`, named `name` in messages.
// Empty when it is a values file, else why not, naming the line.
// The cells are GBK in `file`, converted when `encoding` is UTF-8.
std::string ParseValuesFile(std::string_view bytes, const std::string& name, TValuesFile& file,
                            TFileEncoding encoding = TFileEncoding::Checked);

// Reads and parses the file at `path`; empty when done, else why not.
std::string ReadValuesFile(const std::string& path, TValuesFile& file,
                           TFileEncoding encoding = TFileEncoding::Checked);

}  // namespace dtu::cli
