#pragma once
// The encoding of the text files dtuctl is given (--config, --values). Both
// are GBK, as Cfg.ini is and as the module reads; a file saved as UTF-8
// (Notepad's default) would send its Chinese as UTF-8 bytes, so it is
// refused unless --encoding utf-8 asks for it to be converted.
//
// A file is taken to be UTF-8 when it begins with a UTF-8 byte order mark,
// or when every byte beyond ASCII belongs to a well-formed UTF-8 sequence
// and one such sequence is 3 or 4 bytes long (Chinese, full-width signs).
// Every 2-byte UTF-8 sequence (accented Latin letters) is a GBK character
// too, and a few GBK characters can happen to be just those (C3 A9), so a
// file of them is read as GBK. --encoding gbk reads any file as GBK
// without this check.
#include <string>
#include <string_view>

namespace dtu::cli {

enum class TFileEncoding {
  Checked,  // GBK; a file that looks like UTF-8 is refused (the default)
  Gbk,      // GBK, whatever it looks like (--encoding gbk)
  Utf8,     // UTF-8, converted to GBK (--encoding utf-8)
};

// Whether `bytes` look like UTF-8 text by the rule above.
bool LooksLikeUtf8(std::string_view bytes);

// Why the file named `name` that holds `bytes` cannot be read as
// `encoding` says, or empty: a byte order mark (but for UTF-8, whose mark
// is dropped), a file that looks like UTF-8 (Checked), a line that is no
// UTF-8 (Utf8). The GBK of a GBK file is checked where it is parsed.
std::string EncodingProblem(std::string_view bytes, const std::string& name, TFileEncoding encoding);

// `bytes` without a UTF-8 byte order mark when they are UTF-8.
std::string_view WithoutMark(std::string_view bytes, TFileEncoding encoding);

// One text of the file as GBK: converted when the file is UTF-8, else as it
// is. Empty when done; else the first character GBK lacks (UTF-8), and
// `gbk` is left unchanged.
std::string TextAsGbk(std::string_view text, TFileEncoding encoding, std::string& gbk);

// The text of a Cfg.ini file (--config) as GBK, converted line by line.
// Empty when done; else why not, naming the file, the line and its key.
std::string ConfigTextAsGbk(std::string_view bytes, const std::string& name, TFileEncoding encoding,
                            std::string& gbk);

// Reads the Cfg.ini file of --config: its bytes as read into `bytes` (their
// hash goes into records), its text as GBK into `gbk`. Empty when done, else
// why not, naming the file.
std::string ReadConfigFile(const std::string& path, TFileEncoding encoding, std::string& bytes, std::string& gbk);

}  // namespace dtu::cli
