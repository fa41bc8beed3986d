// A record's id, the fields that name it, its retest and its transcript,
// in-process: ids well-formed and never repeated, the unit's dialogue kept
// in its file with the password masked, a folder or file that cannot be
// written told, and records with and without the new fields read back.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <nlohmann/json.hpp>

#include <filesystem>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "cli/DialogueText.h"
#include "cli/RecordId.h"
#include "cli/RecordReader.h"
#include "cli/StationRecord.h"
#include "cli/UnitTranscript.h"
#include "common/TempDir.h"
#include "support/Gbk.h"

namespace dtu::cli {
namespace {

using dtu::test::ReadFileBytes;
using dtu::test::TempDir;
using dtu::test::WriteFileBytes;
using nlohmann::json;

TEST(RecordId, IdsAreVersionFourUuidsInLowerCaseAndNeverRepeat) {
  std::set<std::string> seen;
  // The version and variant nibbles are fixed; the 122 others are random, so
  // among many ids every hex digit turns up in the free places.
  std::set<char> digits;
  for (int i = 0; i < 2000; ++i) {
    std::string id;
    ASSERT_EQ(NewRecordId(id), "");
    ASSERT_TRUE(IsRecordId(id)) << id;
    EXPECT_TRUE(seen.insert(id).second) << "repeated: " << id;
    digits.insert(id.begin(), id.begin() + 8);
  }
  EXPECT_EQ(digits.size(), 16u);

  struct Case {
    const char* text;
    bool id;
  };
  const Case cases[] = {
      {"1b4e28ba-2fa1-4d2b-883f-0016d3cca427", true},
      {"1b4e28ba-2fa1-4d2b-b83f-0016d3cca427", true},   // variant 10xx: 8, 9, a, b
      {"1B4E28BA-2FA1-4D2B-883F-0016D3CCA427", false},  // upper case
      {"1b4e28ba-2fa1-1d2b-883f-0016d3cca427", false},  // version 1
      {"1b4e28ba-2fa1-4d2b-c83f-0016d3cca427", false},  // another variant
      {"1b4e28ba2fa1-4d2b-883f-0016d3cca427-", false},  // a hyphen out of place
      {"1b4e28ba-2fa1-4d2b-883f-0016d3cca42", false},   // one short
      {"1b4e28ba-2fa1-4d2b-883f-0016d3cca427a", false},
      {"1b4e28ba-2fa1-4d2b-883f-0016d3cca42g", false},
      {"", false},
  };
  for (const Case& c : cases) EXPECT_EQ(IsRecordId(c.text), c.id) << c.text;
}

TEST(RecordId, TheRecordNamesItsIdRetestAndTranscriptAndOldLogsStillRead) {
  TUnitRecord r;
  r.Unit = 1;
  r.Port = "/rig/a";
  r.Start = r.End = std::chrono::system_clock::now();
  const json plain = json::parse(RecordLine(r));
  EXPECT_TRUE(plain["record_id"].is_null());
  EXPECT_EQ(plain["retest"], false);
  EXPECT_TRUE(plain["transcript"].is_null());
  EXPECT_TRUE(plain["transcript_error"].is_null());

  r.RecordId = "1b4e28ba-2fa1-4d2b-883f-0016d3cca427";
  r.Retest = true;
  r.Transcript = "/var/dialogues/1b4e28ba-2fa1-4d2b-883f-0016d3cca427.log";
  const std::string line = RecordLine(r);
  const json named = json::parse(line);
  EXPECT_EQ(named["record_id"], r.RecordId);
  EXPECT_EQ(named["retest"], true);
  EXPECT_EQ(named["transcript"], r.Transcript);
  EXPECT_TRUE(named["transcript_error"].is_null());
  // The id next to the unit number it stands for.
  EXPECT_EQ(line.rfind(R"({"unit":1,"record_id":")", 0), 0u) << line;

  TReadRecord read;
  ASSERT_TRUE(ParseRecordLine(line, read)) << line;
  EXPECT_EQ(read.RecordId, r.RecordId);
  EXPECT_TRUE(read.Retest);
  EXPECT_EQ(read.Transcript, r.Transcript);
  // A record from before the ids: no such fields, read all the same.
  const std::string old =
      R"({"unit":3,"start":"2026-12-13T10:05:00.000+00:00","port":"/rig/a","result":"pass","sn":"A"})";
  ASSERT_TRUE(ParseRecordLine(old, read));
  EXPECT_EQ(read.Unit, "3");
  EXPECT_EQ(read.RecordId, "");
  EXPECT_FALSE(read.Retest);
  EXPECT_EQ(read.Transcript, "");
}

TEST(UnitTranscript, EachLineHasItsTimeAndMarkWithControlsEscapedAndThePasswordMasked) {
  const std::string line0 = DialogueText({"AT+CMDPW=Line7Pass\r\n", TDialogueKind::Sent}, false, TLineEnds::Escaped);
  EXPECT_EQ(line0, "-> AT+CMDPW=***\\r\\n");
  EXPECT_EQ(DialogueText({"AT+CMDPW=Line7Pass\r\n", TDialogueKind::Sent}, true, TLineEnds::AsSpaces),
            "-> AT+CMDPW=Line7Pass  ");
  EXPECT_EQ(DialogueText({"\r\n+CMDPW:Line7Pass\r\n", TDialogueKind::Received}, false, TLineEnds::AsSpaces),
            "<-   +CMDPW:***  ");

  TempDir dir;
  const std::string id = "1b4e28ba-2fa1-4d2b-883f-0016d3cca427";
  TUnitTranscript transcript(dir.File(""), id, "/rig/slot\x1b" "1", false);
  transcript.Add({"AT+CMDPW=Line7Pass\r\n", TDialogueKind::Sent});
  transcript.Add({"\r\n+ERR:6\r\n\x1b[2J", TDialogueKind::Received});
  transcript.Add({Gbk("已进入配置状态"), TDialogueKind::Info});
  transcript.Add({"no reply", TDialogueKind::Error});
  const TUnitTranscript::TKept kept = transcript.Close("error in apply: 1 value refused");
  EXPECT_EQ(kept.Failure, "");
  EXPECT_EQ(kept.Path, dir.File(id + ".log"));
  transcript.Add({"AT+Z\r\n", TDialogueKind::Sent});  // after the end: not kept

  const std::string text = ReadFileBytes(kept.Path);
  const std::string stamp = R"(\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3}[+-]\d\d:\d\d )";
  const std::string expected[] = {
      "# record " + id + ", port /rig/slot\\\\x1b1",
      R"(-> AT\+CMDPW=\*\*\*\\r\\n)",
      R"(<- \\r\\n\+ERR:6\\r\\n\\x1b\[2J)",
      "   已进入配置状态",
      "!! no reply",
      "# error in apply: 1 value refused",
  };
  std::vector<std::string> lines;
  for (std::size_t at = 0, end; (end = text.find('\n', at)) != std::string::npos; at = end + 1)
    lines.push_back(text.substr(at, end - at));
  ASSERT_EQ(lines.size(), std::size(expected)) << text;
  for (std::size_t i = 0; i < lines.size(); ++i)
    EXPECT_TRUE(std::regex_match(lines[i], std::regex(stamp + expected[i]))) << lines[i];
  EXPECT_EQ(text.find("Line7Pass"), std::string::npos) << text;
  EXPECT_EQ(text.find('\x1b'), std::string::npos) << text;
}

TEST(UnitTranscript, AFileThatCannotBeMadeIsToldAndLosesNothingElse) {
  TempDir dir;
  TUnitTranscript transcript(dir.File("missing/"), "1b4e28ba-2fa1-4d2b-883f-0016d3cca427", "/rig/a", false);
  transcript.Add({"AT\r\n", TDialogueKind::Sent});
  const TUnitTranscript::TKept kept = transcript.Close("pass");
  EXPECT_EQ(kept.Path, "");
  EXPECT_NE(kept.Failure.find("cannot make " + dir.File("missing/1b4e28ba-2fa1-4d2b-883f-0016d3cca427.log")),
            std::string::npos)
      << kept.Failure;
  EXPECT_NE(kept.Failure.find("No such file or directory"), std::string::npos) << kept.Failure;
}

TEST(UnitTranscript, TheFolderIsMadeWhenMissingAndRefusedWhenItCannotHoldFiles) {
  TempDir dir;
  WriteFileBytes(dir.File("plain"), "x");
  struct Case {
    std::string folder;
    bool usable;
  };
  const Case cases[] = {
      {dir.File("new/deeper"), true},  // made, with the folders above it
      {dir.File(""), true},            // there already
      {dir.File("plain"), false},      // a file
      {dir.File("plain/sub"), false},  // under a file
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.folder);
    const std::string why = TranscriptFolderProblem(c.folder);
    EXPECT_EQ(why.empty(), c.usable) << why;
    if (!c.usable) continue;
    struct stat info{};
    ASSERT_EQ(stat(c.folder.c_str(), &info), 0);
    EXPECT_TRUE(S_ISDIR(info.st_mode));
  }
  // The check leaves nothing behind.
  EXPECT_EQ(ReadFileBytes(dir.File("plain")), "x");
  std::size_t entries = 0;
  for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(dir.File("new/deeper"))) ++entries;
  EXPECT_EQ(entries, 0u);
}

}  // namespace
}  // namespace dtu::cli
