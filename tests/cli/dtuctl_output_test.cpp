// dtuctl query -o: what the named output is, and what becomes of it.
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

#include "CtlProcess.h"
#include "support/IniFile.h"

namespace dtu::cli::test {
namespace {

using dtu::test::ReadFileBytes;
using dtu::test::TempDir;

// Output counts as a configuration when it begins with a CRLF-ended [System] section and has a
// [Base] section somewhere after it.
bool IsCfgIni(const std::string& bytes) {
  return bytes.starts_with("[System]\r\n") && bytes.find("[Base]\r\n") != std::string::npos;
}

// lstat describes a link itself rather than its target, and the full st_mode keeps the type bits
// that the S_IS macros test.
mode_t ModeOf(const std::string& path) {
  struct stat info {};
  return ::lstat(path.c_str(), &info) == 0 ? info.st_mode : 0;
}

// With no reader on the FIFO, query must fail at once with exit 1 and leave the FIFO in place.
// With a reader open, it must write the configuration into the FIFO.
TEST(DtuctlOutput, AFifoGetsTheFileAndStaysAFifo) {
  TempDir dir;
  Module module({});
  ASSERT_TRUE(module.Ok());
  const std::string fifo = dir.File("fifo");
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);

  // Nobody reads: no waiting, a clear failure, the FIFO left alone.
  const CtlResult alone = RunCtl(dir, {"query", "--port", module.Path(), "-o", fifo});
  EXPECT_EQ(alone.exitCode, 1) << alone.err;
  EXPECT_NE(alone.err.find("cannot write " + fifo + ": "), std::string::npos) << alone.err;
  EXPECT_EQ(alone.out.find("parameters written"), std::string::npos) << alone.out;
  EXPECT_TRUE(S_ISFIFO(ModeOf(fifo)));

  // O_NONBLOCK lets this open return without a writer. It is opened before the run so dtuctl finds
  // a reader waiting.
  const int reader = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  ASSERT_GE(reader, 0);
  const CtlResult run = RunCtl(dir, {"query", "--port", module.Path(), "-o", fifo});
  EXPECT_EQ(run.exitCode, 0) << run.err;
  std::string got;
  char buffer[4096];
  // Reads until read returns 0, once every writer has closed, or -1 when nothing more is waiting.
  for (ssize_t n; (n = ::read(reader, buffer, sizeof buffer)) > 0;) got.append(buffer, static_cast<std::size_t>(n));
  ::close(reader);
  EXPECT_TRUE(IsCfgIni(got)) << got;
  EXPECT_TRUE(S_ISFIFO(ModeOf(fifo)));
}

// With /dev/stdout, the configuration and dtuctl's report share one stream. Everything before the
// report line must be the configuration.
TEST(DtuctlOutput, DevStdoutWritesIntoTheOutputItNames) {
  TempDir dir;
  Module module({});
  ASSERT_TRUE(module.Ok());
  const CtlResult run = RunCtl(dir, {"query", "--port", module.Path(), "-o", "/dev/stdout"});
  ASSERT_EQ(run.exitCode, 0) << run.err;
  // The file first, then the report, in one stream.
  const std::size_t report = run.out.find(module.Path() + ": parameters written to /dev/stdout\n");
  ASSERT_NE(report, std::string::npos) << run.out;
  EXPECT_TRUE(IsCfgIni(run.out.substr(0, report))) << run.out;
}

// Nodes with major 1 are made under the temporary directory, and the test is skipped without the
// privilege to make them. The full device fails every write with ENOSPC, so that case must exit 1
// without reporting parameters written.
TEST(DtuctlOutput, DeviceNodesAreWrittenIntoNotReplaced) {
  TempDir dir;
  Module module({});
  ASSERT_TRUE(module.Ok());
  struct Case {
    std::string name;
    unsigned minor;  // of the memory devices: 3 null, 7 full
    int exitCode;
    std::string err;
  };
  const Case cases[] = {{"mynull", 3, 0, ""}, {"myfull", 7, 1, "No space left on device"}};
  for (const Case& c : cases) {
    const std::string node = dir.File(c.name);
    if (::mknod(node.c_str(), S_IFCHR | 0666, makedev(1, c.minor)) != 0)
      GTEST_SKIP() << "device nodes cannot be made here: " << std::strerror(errno);
    const CtlResult run = RunCtl(dir, {"query", "--port", module.Path(), "-o", node});
    EXPECT_EQ(run.exitCode, c.exitCode) << c.name << ": " << run.err;
    EXPECT_NE(run.err.find(c.err), std::string::npos) << run.err;
    // "parameters written" must be absent exactly when the run is expected to fail.
    EXPECT_EQ(run.out.find("parameters written") == std::string::npos, c.exitCode != 0) << run.out;
    // lstat shows whether the node is still a character device rather than a regular file put in
    // its place.
    EXPECT_TRUE(S_ISCHR(ModeOf(node))) << c.name << " was replaced";
  }
}

// The relative link resolves inside the temporary directory. After the query, the link must still
// be a link, and the target must hold the configuration with its 0604 mode kept.
TEST(DtuctlOutput, ALinkedRegularFileIsReplacedAtItsTargetKeepingItsMode) {
  TempDir dir;
  Module module({});
  ASSERT_TRUE(module.Ok());
  const std::string target = dir.File("kept.ini");
  dtu::test::WriteFileBytes(target, "old");
  // 0604 is a mode no new query file gets, so seeing it afterwards proves the mode was carried
  // over.
  ASSERT_EQ(::chmod(target.c_str(), 0604), 0);
  ASSERT_EQ(::symlink("kept.ini", dir.File("link.ini").c_str()), 0);

  const CtlResult run = RunCtl(dir, {"query", "--port", module.Path(), "-o", dir.File("link.ini")});
  ASSERT_EQ(run.exitCode, 0) << run.err;
  EXPECT_TRUE(S_ISLNK(ModeOf(dir.File("link.ini"))));
  EXPECT_TRUE(IsCfgIni(ReadFileBytes(target)));
  EXPECT_EQ(ModeOf(target) & 07777, 0604u);
}

}  // namespace
}  // namespace dtu::cli::test
