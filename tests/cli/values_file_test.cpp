// The values file read from real files: RFC 4180 fields (quotes, commas
// and line breaks inside them, CR LF or LF line ends), the GBK rule, and
// every refusal naming its line; the placeholders of a value.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cli/Placeholders.h"
#include "cli/ValuesFile.h"
#include "common/TempDir.h"
#include "support/Gbk.h"

namespace dtu::cli {
namespace {

using dtu::test::TempDir;
using dtu::test::WriteFileBytes;

// One well-formed file: its bytes, and what ReadValuesFile must give for them, namely the identity
// column, the parameter keys and the rows.
struct TGoodFile {
  const char* what;
  std::string bytes;
  TCmd keyColumn;
  // Holds only the header's columns after the first, in header order. For "SN,HEARTTM,STMSG" the
  // keys are HEARTTM and STMSG, and SN lands in keyColumn instead.
  std::vector<TCmd> keys;
  // Each row: its line, identity, values.
  std::vector<TValuesRow> rows;
};

TEST(ValuesFile, GoodFilesGiveTheirRowsAsWritten) {
  const std::vector<TGoodFile> cases = {
      {"CR LF line ends",
       "SN,HEARTTM,STMSG\r\nA1,61,hello\r\nA2,62,world\r\n",
       TCmd::SN,
       {TCmd::HEARTTM, TCmd::STMSG},
       {{2, "A1", {"61", "hello"}}, {3, "A2", {"62", "world"}}}},
      {"LF line ends, none after the last row, keys in another case with blanks around them",
       "imei, heartdt ,Stmsg\n868323021234567,414243,x\n868323021234568,,y",
       TCmd::IMEI,
       {TCmd::HEARTDT, TCmd::STMSG},
       {{2, "868323021234567", {"414243", "x"}}, {3, "868323021234568", {"", "y"}}}},
      {"quoted fields with commas, doubled quotes and an empty quoted field",
       "SN,STMSG,HTPURL,HTPHD\n\"A1\",\"a,b\",\"say \"\"hi\"\"\",\"\"\n",
       TCmd::SN,
       {TCmd::STMSG, TCmd::HTPURL, TCmd::HTPHD},
       {{2, "A1", {"a,b", "say \"hi\"", ""}}}},
      {"a line break inside quotes is the value's, and the lines after it count on",
       "SN,STMSG\r\nA1,\"two\r\nlines\"\r\nA2,\"three\nshort\rlines\"\r\nA3,x\r\n",
       TCmd::SN,
       {TCmd::STMSG},
       {{2, "A1", {"two\r\nlines"}}, {4, "A2", {"three\nshort\rlines"}}, {7, "A3", {"x"}}}},
      {"blank lines are no rows; a trailing comma is an empty last field",
       "SN,STMSG,HTPURL\n\nA1,,\r\n\r\n\nA2,b,\n\n",
       TCmd::SN,
       {TCmd::STMSG, TCmd::HTPURL},
       {{3, "A1", {"", ""}}, {6, "A2", {"b", ""}}}},
      {"blanks around a key cell go, as around a value; the module's answer has none",
       "SN,STMSG\r\n01201725080800012345 ,x\r\n\tA2,y\r\n\" A3\r\n\",z\r\n",
       TCmd::SN,
       {TCmd::STMSG},
       {{2, "01201725080800012345", {"x"}}, {3, "A2", {"y"}}, {4, "A3", {"z"}}}},
      {"the key column alone: a list of the units to take",
       "SN\nA1\nA2\n",
       TCmd::SN,
       {},
       {{2, "A1", {}}, {3, "A2", {}}}},
      {"GBK text, a brace as a second byte among it",
       "SN,STMSG,HTPHD\n" + Gbk("单元") + "," + Gbk("中文") + ",\x81\x7B\n",
       TCmd::SN,
       {TCmd::STMSG, TCmd::HTPHD},
       {{2, Gbk("单元"), {Gbk("中文"), "\x81\x7B"}}}},
  };
  // Each case is written to its own file, good1.csv, good2.csv and so on, in one temporary folder,
  // so a failure leaves its file behind to look at.
  TempDir dir;
  int n = 0;
  for (const TGoodFile& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string path = dir.File("good" + std::to_string(++n) + ".csv");
    WriteFileBytes(path, c.bytes);
    TValuesFile file;
    // An empty string means the file was taken; otherwise the string is the reason it was refused.
    ASSERT_EQ(ReadValuesFile(path, file), "");
    EXPECT_EQ(file.Path, path);
    EXPECT_EQ(file.KeyColumn, c.keyColumn);
    EXPECT_EQ(file.Keys, c.keys);
    ASSERT_EQ(file.Rows.size(), c.rows.size());
    for (std::size_t r = 0; r < c.rows.size(); ++r) {
      EXPECT_EQ(file.Rows[r].Line, c.rows[r].Line) << r;
      EXPECT_EQ(file.Rows[r].Identity, c.rows[r].Identity) << r;
      EXPECT_EQ(file.Rows[r].Values, c.rows[r].Values) << r;
      // Find must return a pointer into Rows itself, not a copy. It looks up the trimmed identity,
      // so the quoted " A3\r\n" is found as "A3".
      EXPECT_EQ(file.Find(c.rows[r].Identity), &file.Rows[r]) << r;
    }
    // An identity no row holds gives nullptr rather than some default row.
    EXPECT_EQ(file.Find("NOT-THERE"), nullptr);
  }
}

// Each message is checked as a prefix after the path (rfind at 0), so the refusal may go on with
// advice the case does not pin down. Byte order mark, first-column and duplicate-identity refusals
// are all covered. Blanks are trimmed before duplicates are compared, so "A1 " and " A1" clash
// with "A1".
TEST(ValuesFile, BadFilesAreRefusedNamingTheLine) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"", " is empty: a values file holds a header"},
      {"\r\n\n\r\n", " is empty: a values file holds a header"},
      {"SN,STMSG\r\n", " holds no rows: a values file holds a header"},
      {"\xEF\xBB\xBFSN,STMSG\nA1,x\n", " looks like UTF-8; save it as GBK, or pass --encoding utf-8"},
      {"SN,STMSG\nA1,x\nA2,\xFF\n", " line 3: bytes that are no GBK text"},
      // UTF-8 of a Chinese character, whose last byte would be left over as GBK.
      {"SN,STMSG\nA1,x\r\n\r\nA2,\xE4\xB8\xAD\r\n", " looks like UTF-8; save it as GBK, or pass --encoding utf-8"},
      // UTF-8 among bytes that are no UTF-8 is no UTF-8 file: the first line
      // that is no GBK is named.
      {"SN,STMSG\nA1,\xE4\xB8\xAD\nA2,\xFF\n", " line 2: bytes that are no GBK text"},
      {"ICCID,STMSG\nA1,x\n", " line 1: the first column must be SN or IMEI, the identity that picks a unit's row, not \"ICCID\""},
      {"SN,FOO\nA1,x\n", " line 1: \"FOO\" is no parameter key of Cfg.ini"},
      {"SN,ShowMore\nA1,ON\n", " line 1: \"ShowMore\" is no parameter key of Cfg.ini"},
      {"SN,ID\nA1,x\n", " line 1: \"ID\" is no parameter key of Cfg.ini"},
      {"SN,STMSG,stmsg\nA1,x,y\n", " line 1: STMSG is named twice"},
      {"SN,STMSG,IMEI\nA1,x,y\n", " line 1: a second key column \"IMEI\": the first column, SN, picks the row"},
      {"SN,,STMSG\nA1,x,y\n", " line 1: column 2 has no key"},
      {"SN,STMSG\nA1,x\nA2,x,y\n", " line 3: 3 fields, the header has 2"},
      {"SN,STMSG,HTPURL\r\nA1,x\r\n", " line 2: 2 fields, the header has 3"},
      {"SN,STMSG\nA1,\"a\nb\"\nA2\n", " line 4: 1 field, the header has 2"},
      {"SN,STMSG\n,x\n", " line 2: the SN is empty"},
      {"IMEI,STMSG\n86,x\n87,y\n\n86,z\n", " line 5: IMEI 86 has a row on line 2 already"},
      {"SN,STMSG\nA1,x\nB2,y\n\"A1 \",z\n",
       " line 4: SN A1 has a row on line 2 already (the blanks around a cell do not count)"},
      {"SN,STMSG\n A1,x\nA1\t,y\n", " line 3: SN A1 has a row on line 2 already (the blanks around a cell do not count)"},
      {"SN,STMSG\n\" \t\",x\n", " line 2: the SN is empty"},
      {"SN,STMSG\nA1,x\nA2,\"open\nA3,y\n", " line 3: the quoted field that begins here has no closing quote"},
      {"SN,STMSG\nA1,\"x\"y\n", " line 2: text after the closing quote of a field"},
      {"SN,STMSG\nA1,\"x\" \n", " line 2: text after the closing quote of a field"},
      {"SN,STMSG\nA1,x\"y\n", " line 2: a quote inside a field that does not begin with one"},
  };
  TempDir dir;
  int n = 0;
  for (const auto& [bytes, message] : cases) {
    SCOPED_TRACE(bytes);
    const std::string path = dir.File("bad" + std::to_string(++n) + ".csv");
    WriteFileBytes(path, bytes);
    TValuesFile file;
    const std::string why = ReadValuesFile(path, file);
    // The expected text starts with the path the file was read from, so a message naming another
    // file fails here.
    EXPECT_EQ(why.rfind(path + message, 0), 0u) << why;
  }
  TValuesFile file;
  // A file that does not exist gives "cannot read", its path and a colon; the reason after that is
  // left open.
  const std::string missing = ReadValuesFile(dir.File("missing.csv"), file);
  EXPECT_EQ(missing.rfind("cannot read " + dir.File("missing.csv") + ": ", 0), 0u) << missing;
  // A folder passed as the values file is refused with "cannot read" as well.
  const std::string folder = ReadValuesFile(dir.Path(), file);
  EXPECT_EQ(folder.rfind("cannot read ", 0), 0u) << folder;
}

// A spreadsheet that took the key column for numbers wrote them rounded
// or cut: such a file would pick no module's row, or the wrong one.
TEST(ValuesFile, KeysASpreadsheetMangledAreRefusedNamingTheRow) {
  // The shared tail of advice both mangled-key refusals give, for scientific notation and for cut
  // digits alike.
  const std::string again = ": format the column as text and enter the ";
  const std::vector<std::pair<std::string, std::string>> refused = {
      {"SN,STMSG\r\nA1,x\r\n1.20173E+18,y\r\n",
       "f.csv line 3: SN 1.20173E+18 is in scientific notation: a spreadsheet rounded the number" + again + "SNs again"},
      {"SN,STMSG\n\"1,20173E+18\",y\n", "f.csv line 2: SN 1,20173E+18 is in scientific notation"},
      {"IMEI,STMSG\n8.68323e14,y\n", "f.csv line 2: IMEI 8.68323e14 is in scientific notation"},
      {"SN,STMSG\n1E-3,y\n", "f.csv line 2: SN 1E-3 is in scientific notation"},
      {"SN,STMSG\n-2e+7,y\n", "f.csv line 2: SN -2e+7 is in scientific notation"},
      {"SN,STMSG\nA1,x\n120172508080000000,y\n",
       "f.csv line 3: SN 120172508080000000 ends in zeros from its 16th digit on, as every SN of more than 15 "
       "digits here does: a spreadsheet cut the digits past its 15 significant ones" + again + "SNs again"},
      // Cut alike, the rows of two units become one SN: the cut is what is told.
      {"SN,STMSG\n1201725080800000,x\n1201725080800000,y\n1201725080800000,z\n",
       "f.csv line 2: SN 1201725080800000 ends in zeros from its 16th digit on"},
  };
  for (const auto& [bytes, message] : refused) {
    TValuesFile file;
    // ParseValuesFile works on bytes already in memory; "f.csv" is only the name its messages
    // carry.
    const std::string why = ParseValuesFile(bytes, "f.csv", file);
    EXPECT_EQ(why.rfind(message, 0), 0u) << why;
  }
  // Real identities that only look alike are kept.
  const std::vector<std::string> kept = {
      "SN,STMSG\n1201725080801234567,x\n120172508080000000,y\n",  // one long SN shows the column was not cut
      "SN,STMSG\n1201725080812340,x\n",                           // one zero may be chance
      "SN,STMSG\n1201725080812340,x\n1201725080812350,y\n",     // so may two
      "SN,STMSG\n868323021234500,x\n",                            // 15 digits: kept whole
      "SN,STMSG\nE12,x\n1E,y\n1.5,z\nSN1E5X,w\n1e5e5,v\n",        // no number in scientific notation
  };
  // A single 16-digit SN ending in one zero, or two such SNs, counts as chance. "E12", "1E", "1.5"
  // and "1e5e5" lack a mantissa, an exponent or a single exponent, so none of them is scientific
  // notation.
  for (const std::string& bytes : kept) {
    TValuesFile file;
    EXPECT_EQ(ParseValuesFile(bytes, "f.csv", file), "") << bytes;
  }
}

// A values file saved as UTF-8 is converted when asked to be: its cells
// become GBK, a character GBK lacks is named with its row and key.
TEST(ValuesFile, AUtf8FileIsConvertedWhenItIsToBe) {
  // In Utf8 mode the byte order mark goes and each cell is converted to GBK. The quoted comma
  // stays inside the value, giving one value, not two.
  const std::string utf8 = "\xEF\xBB\xBFSN,STMSG\r\n\xE5\x8D\x95\xE5\x85\x83,\"\xE6\xAC\xA2,\xE8\xBF\x8E\"\r\n";
  TValuesFile file;
  // An empty result means the whole file converted; the checks below then compare against Gbk() of
  // the expected characters.
  ASSERT_EQ(ParseValuesFile(utf8, "f.csv", file, TFileEncoding::Utf8), "");
  ASSERT_EQ(file.Rows.size(), 1u);
  EXPECT_EQ(file.Rows[0].Identity, Gbk("单元"));
  EXPECT_EQ(file.Rows[0].Values, std::vector<std::string>{Gbk("欢,迎")});
  EXPECT_EQ(file.Find(Gbk("单元")), &file.Rows[0]);

  // The character GBK lacks is quoted for an ordinary value and for the SN. For CMDPW the message
  // leaves it out, so a secret's text is never shown. GBK bytes given as UTF-8 are refused as no
  // UTF-8.
  const std::vector<std::pair<std::string, std::string>> refused = {
      {"SN,STMSG\nA1,x\nA2,a\xF0\x9F\x98\x80\n",
       "f.csv line 3: the value of STMSG holds \"\xF0\x9F\x98\x80\", a character GBK lacks"},
      {"SN,STMSG\n\xF0\x9F\x98\x80,x\n", "f.csv line 2: the SN holds \"\xF0\x9F\x98\x80\", a character GBK lacks"},
      {"SN,CMDPW\nA1,\xF0\x9F\x98\x80\n", "f.csv line 2: the value of CMDPW holds a character GBK lacks"},
      {"SN,STMSG\nA1," + Gbk("欢迎") + "\n", "f.csv line 2: bytes that are no UTF-8 text (--encoding utf-8)"},
  };
  for (const auto& [bytes, message] : refused) {
    // Compared whole, not as a prefix: in this mode the message ends where the table says.
    EXPECT_EQ(ParseValuesFile(bytes, "f.csv", file, TFileEncoding::Utf8), message);
  }
  // --encoding gbk reads what it is given as GBK, without looking for UTF-8.
  ASSERT_EQ(ParseValuesFile("SN,STMSG\nA1,\xE6\xAC\xA2\xE8\xBF\x8E\n", "f.csv", file, TFileEncoding::Gbk), "");
  // With Gbk the bytes stay exactly as given. In the default mode, UTF-8 detection would have
  // refused this same content.
  EXPECT_EQ(file.Rows[0].Values, std::vector<std::string>{"\xE6\xAC\xA2\xE8\xBF\x8E"});
}

// PlaceholderNames lists each identity once, in the order of first appearance.
// "{SN}/{ICCID}/{MEID}/{SN}" gives SN, ICCID, MEID.
struct TPlaceholderCase {
  std::string value;
  std::string error;  // the start of PlaceholderError; empty: well-formed
  std::string expanded;
  std::vector<TCmd> names;
};

// "{{{SN}}}" reads "{{" as "{", then "{SN}" as "SN-1", then "}}" as "}", giving "{SN-1}". Names
// are case-sensitive, so {sn} is refused. In "{IMEI-{SN}}" the name runs to the first "}", so the
// name is "IMEI-{SN" and it is refused.
TEST(Placeholders, IdentitiesReplaceTheirNamesAndDoubledBracesStandForOne) {
  // The expected expansions show the field order: SN, ICCID, IMEI, MEID. {ICCID} gives "8986",
  // {IMEI} "8683" and {MEID} "A100".
  const TUnitIdentity identity{"SN-1", "8986", "8683", "A100"};
  const std::vector<TPlaceholderCase> cases = {
      {"dtu-{IMEI}", "", "dtu-8683", {TCmd::IMEI}},
      {"{SN}/{ICCID}/{MEID}/{SN}", "", "SN-1/8986/A100/SN-1", {TCmd::SN, TCmd::ICCID, TCmd::MEID}},
      {"no braces", "", "no braces", {}},
      {"", "", "", {}},
      {"{{SN}}", "", "{SN}", {}},
      {"{{{SN}}}", "", "{SN-1}", {TCmd::SN}},
      {"a}}b{{c", "", "a}b{c", {}},
      // A brace byte that ends a GBK character belongs to it.
      {"\x81\x7B{SN}\x81\x7D", "", "\x81\x7BSN-1\x81\x7D", {TCmd::SN}},
      {"{FOO}", "{FOO} names no identity (the placeholders are {SN}, {IMEI}, {ICCID} and {MEID}", "", {}},
      {"x{sn}", "{sn} names no identity", "", {}},
      {"{}", "{} names no identity", "", {}},
      {"{IMEI-{SN}}", "{IMEI-{SN} names no identity", "", {}},
      {"dtu-{IMEI", "a \"{\" without its \"}\" (write {{ for a brace of the value;", "", {}},
      {"{SN\x81}", "a \"{\" without its \"}\"", "", {}},
      {"dtu}", "a \"}\" without its \"{\" (write }} for a brace of the value;", "", {}},
      {"{SN}}", "a \"}\" without its \"{\"", "", {}},
  };
  for (const TPlaceholderCase& c : cases) {
    SCOPED_TRACE(c.value);
    const std::string error = PlaceholderError(c.value);
    // A malformed value stops at its error prefix; names and expansion are checked only for values
    // that pass.
    if (!c.error.empty()) {
      EXPECT_EQ(error.rfind(c.error, 0), 0u) << error;
      continue;
    }
    EXPECT_EQ(error, "");
    EXPECT_EQ(PlaceholderNames(c.value), c.names);
    // Every identity is filled in here, so nothing may be reported missing.
    std::string missing;
    EXPECT_EQ(ExpandPlaceholders(c.value, identity, missing), c.expanded);
    EXPECT_EQ(missing, "");
  }
}

// ICCID and MEID are both empty, yet missing names only "MEID", the earlier of the two in the
// value. It holds one name, not a list.
TEST(Placeholders, AnIdentityTheModuleDidNotGiveIsNamed) {
  const TUnitIdentity identity{"SN-1", "", "8683", ""};
  std::string missing;
  ExpandPlaceholders("{SN}-{MEID}-{ICCID}", identity, missing);
  EXPECT_EQ(missing, "MEID");
  std::string none;
  // When every named identity is present, the values are put side by side with nothing between
  // them, and missing stays empty.
  EXPECT_EQ(ExpandPlaceholders("{SN}{IMEI}", identity, none), "SN-18683");
  EXPECT_EQ(none, "");
}

}  // namespace
}  // namespace dtu::cli
