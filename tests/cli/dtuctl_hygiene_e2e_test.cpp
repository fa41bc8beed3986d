// What dtuctl shows stays harmless: the command password is masked wherever
// it would appear unless asked for, a file holding it is its owner's alone,
// and texts from modules and file names reach the terminal escaped.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "CtlProcess.h"
#include "ScriptedModule.h"
#include "vocab/Secrets.h"

namespace dtu::cli::test {
namespace {

using dtu::test::ReadFileBytes;
using dtu::test::TempDir;
using dtu::test::WriteFileBytes;
using Lines = std::vector<std::string>;

// Gives the permission bits, including the setuid, setgid and sticky bits (07777), or 0 when stat
// fails. stat follows symbolic links.
mode_t ModeOf(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 ? st.st_mode & 07777 : 0;
}

// The value after CMDPW= or +CMDPW: is masked regardless of letter case, up to the line break or
// the end of the text. An empty value, a query, or CMDPW used as another key's value is left as it
// is.
TEST(Secrets, TheCommandPasswordsValuesAreMasked) {
  EXPECT_EQ(MaskSecrets("AT+FWHKB=HrsNdipah73\r\n"), "AT+CMDPW=***\r\n");
  // A value holding a quote and a space is masked whole, up to the end of the string, since no
  // line break ends it.
  EXPECT_EQ(MaskSecrets("no reply to AT+cmdpw=a\"b c"), "no reply to AT+cmdpw=***");
  // In the reply form only the value is masked; the OK that follows is kept.
  EXPECT_EQ(MaskSecrets("\r\n+CMDPW:x\r\n\r\nOK\r\n\r\n"), "\r\n+CMDPW:***\r\n\r\nOK\r\n\r\n");
  EXPECT_EQ(MaskSecrets("[Base]\r\nCMDPW=s3cret\r\nSTMSG=hi\r\n"), "[Base]\r\nCMDPW=***\r\nSTMSG=hi\r\n");
  EXPECT_EQ(MaskSecrets("CMDPW=\r\nCMDPW?"), "CMDPW=\r\nCMDPW?");  // nothing to hide
  EXPECT_EQ(MaskSecrets("AT+STMSG=CMDPW"), "AT+STMSG=CMDPW");
}

// apply runs three times with different display options against a module that leaves the password
// line unanswered. The resulting time-out makes the error quote that line, so the test can check
// whether the secret appears in it.
TEST(DtuctlHygiene, ThePasswordNeverShowsUnlessAskedFor) {
  const std::string secret = "TopSecret99";
  TempDir dir;
  WriteFileBytes(dir.File("cfg.ini"),
                 "[System]\r\nShowMore=ON\r\n[WKMOD]\r\nWKMOD=NET\r\n[Base]\r\nCMDPW=" + secret + "\r\n");
  struct Case {
    Lines extra;
    bool shown;
  };
  // Only -v together with --show-secrets may show the secret; -v alone and --json must not.
  const Case cases[] = {{{"-v"}, false}, {{"--json"}, false}, {{"-v", "--show-secrets"}, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.extra));
    // Never answers the password's line.
    ScriptedModule module([](const std::string& text, int) -> std::optional<std::string> {
      // An empty reply leaves this line unanswered, so the 1000 ms time-out ends the run on the
      // password line.
      if (text.starts_with("AT+CMDPW=")) return "";
      return std::nullopt;
    });
    ASSERT_TRUE(module.Ok());
    Lines args = {"apply", "--port", module.Path(), "--config", dir.File("cfg.ini"), "--reply-timeout", "1000"};
    args.insert(args.end(), c.extra.begin(), c.extra.end());
    const CtlResult run = RunCtl(dir, args);
    EXPECT_EQ(run.exitCode, 1) << run.err;
    EXPECT_TRUE(Has(run.err, "AT+CMDPW=")) << run.err;
    // stdout and stderr are joined, so the secret turning up in either stream counts.
    EXPECT_EQ(Has(run.out + run.err, secret), c.shown) << run.out << run.err;
  }

  // The station's record and line.
  ScriptedModule module([](const std::string& text, int) -> std::optional<std::string> {
    if (text.starts_with("AT+CMDPW=")) return "";
    return std::nullopt;
  });
  ASSERT_TRUE(module.Ok());
  std::filesystem::create_directory(dir.File("rig"));
  // station finds the module through a link in the rig directory. --include-present takes a link
  // that is already there, and --count 1 ends the run after this one unit.
  std::filesystem::create_symlink(module.Path(), dir.File("rig/slot"));
  const CtlResult station =
      RunCtl(dir, {"station", "--config", dir.File("cfg.ini"), "--dir", dir.File("rig"), "--include-present",
                   "--count", "1", "--log", dir.File("units.jsonl"), "--reply-timeout", "1000"});
  EXPECT_EQ(station.exitCode, 1) << station.err;
  const std::string record = ReadFileBytes(dir.File("units.jsonl"));
  // The station's record must carry the masked line, and the secret must be in none of record,
  // stdout or stderr.
  EXPECT_TRUE(Has(record, "AT+CMDPW=***")) << record;
  EXPECT_FALSE(Has(record + station.out + station.err, secret)) << record << station.out << station.err;
}

// A query file made new must get mode 0600. An existing file must keep its own mode while its
// content is replaced.
TEST(DtuctlHygiene, AQueryFileIsItsOwnersAloneWhenNew) {
  ScriptedModule module([](const std::string&, int) { return std::nullopt; });
  ASSERT_TRUE(module.Ok());
  TempDir dir;
  const CtlResult fresh = RunCtl(dir, {"query", "--port", module.Path(), "-o", dir.File("new.ini")});
  ASSERT_EQ(fresh.exitCode, 0) << fresh.err;
  EXPECT_EQ(ModeOf(dir.File("new.ini")), 0600u);

  WriteFileBytes(dir.File("old.ini"), "x");
  // 0640 differs from 0600, so a kept mode can be told from one the query would give a new file.
  ASSERT_EQ(::chmod(dir.File("old.ini").c_str(), 0640), 0);
  const CtlResult replaced = RunCtl(dir, {"query", "--port", module.Path(), "-o", dir.File("old.ini")});
  ASSERT_EQ(replaced.exitCode, 0) << replaced.err;
  EXPECT_EQ(ModeOf(dir.File("old.ini")), 0640u);
  // The old content "x" must be gone, replaced by a configuration starting with [System].
  EXPECT_TRUE(ReadFileBytes(dir.File("old.ini")).starts_with("[System]"));
}

// --verify reads the work mode back. The module's value holds ESC and BEL and differs from NET, so
// the run exits 1 and stdout must quote that value with \x escapes.
TEST(DtuctlHygiene, TextsFromModulesAndNamesAreEscapedOnTheTerminal) {
  // A module whose work mode reads with ESC and BEL in it.
  ScriptedModule module([](const std::string& text, int) -> std::optional<std::string> {
    if (text == "AT+WKMOD?\r\n") return "\r\n+WKMOD:\x1b]0;owned\x07\r\n\r\nOK\r\n\r\n";
    return std::nullopt;
  });
  ASSERT_TRUE(module.Ok());
  TempDir dir;
  WriteFileBytes(dir.File("cfg.ini"), "[WKMOD]\r\nWKMOD=NET\r\n");
  const CtlResult run = RunCtl(dir, {"apply", "--port", module.Path(), "--config", dir.File("cfg.ini"), "--verify"});
  EXPECT_EQ(run.exitCode, 1) << run.out << run.err;
  EXPECT_TRUE(Has(run.out, "module has '\\x1b]0;owned\\x07'")) << run.out;
  EXPECT_TRUE(FreeOfControls(run.out + run.err, false)) << run.out << run.err;

  // A link whose name holds ESC and CR, in `ports` and in the station's line.
  std::filesystem::create_directory(dir.File("rig"));
  // The link's name holds ESC and CR. Both ports and station must print the name with those bytes
  // escaped.
  std::filesystem::create_symlink(module.Path(), dir.File("rig/s\x1b[2J\rlot"));
  const CtlResult ports = RunCtl(dir, {"ports", "--dir", dir.File("rig")});
  EXPECT_EQ(ports.exitCode, 0) << ports.err;
  EXPECT_TRUE(Has(ports.out, "s\\x1b[2J\\rlot")) << ports.out;
  EXPECT_TRUE(FreeOfControls(ports.out + ports.err, false)) << ports.out;
  const CtlResult station =
      RunCtl(dir, {"station", "--config", dir.File("cfg.ini"), "--dir", dir.File("rig"), "--include-present",
                   "--count", "1", "--log", dir.File("units.jsonl")});
  // Only the station run's text is checked here, not its exit code.
  EXPECT_TRUE(Has(station.out + station.err, "s\\x1b[2J\\rlot")) << station.out << station.err;
  EXPECT_TRUE(FreeOfControls(station.out + station.err, false)) << station.out << station.err;
}

}  // namespace
}  // namespace dtu::cli::test
