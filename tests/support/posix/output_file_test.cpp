/*
 * Tests WriteOutputFile on POSIX against each kind of path it can meet: regular files, missing
 * files and folders, chains of symbolic links, FIFOs, links to the process's own descriptors, and
 * character devices. Regular files are expected to be swapped in one step, keeping their
 * permission bits. Every other kind of target is expected to be written into and to stay what it
 * was. Each failure case checks the errno value carried in TOutputFileResult. The helpers ModeOf,
 * LinkTarget and Drain inspect the results without following links or blocking.
 */
#include "support/OutputFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "common/TempDir.h"

namespace dtu {
namespace {

using test::ReadFileBytes;
using test::TempDir;
using test::WriteFileBytes;

const std::string kBytes = "[System]\r\nLanguage=0\r\n";

// lstat reports a link's own type rather than its target's. A path that cannot be examined gives
// 0, so any S_IS* check on it fails instead of erroring.
mode_t ModeOf(const std::string& path) {
  struct stat info {};
  return ::lstat(path.c_str(), &info) == 0 ? info.st_mode : 0;
}

// readlink does not add a terminator, so the string is built from the returned count n. Failure,
// for example on a path that is not a link, gives an empty string.
std::string LinkTarget(const std::string& path) {
  char buffer[4096];
  const ssize_t n = ::readlink(path.c_str(), buffer, sizeof buffer);
  return n < 0 ? std::string() : std::string(buffer, static_cast<std::size_t>(n));
}

// What can be read from `fd` at once without waiting.
std::string Drain(int fd) {
  std::string out;
  char buffer[4096];
  // The loop ends when read returns 0 or -1. It only stops "without waiting" because every caller
  // passes a non-blocking descriptor; a blocking one with a live writer would hang here.
  for (ssize_t n; (n = ::read(fd, buffer, sizeof buffer)) > 0;) out.append(buffer, static_cast<std::size_t>(n));
  return out;
}

TEST(WriteOutputFile, ReplacesARegularFileKeepingItsMode) {
  TempDir dir;
  const std::string file = dir.File("unit.ini");
  // The old contents are 5000 bytes, much longer than kBytes. If the file were rewritten without
  // truncation, leftover 'x' bytes would show in the read-back.
  WriteFileBytes(file, std::string(5000, 'x'));
  ASSERT_EQ(::chmod(file.c_str(), 0640), 0);
  struct stat before {};
  ASSERT_EQ(::stat(file.c_str(), &before), 0);

  ASSERT_TRUE(WriteOutputFile(file, kBytes).ok);
  EXPECT_EQ(ReadFileBytes(file), kBytes);
  // Masking with 07777 drops the file-type bits and keeps only permission, setuid, setgid and
  // sticky bits.
  EXPECT_EQ(ModeOf(file) & 07777, 0640u);
  struct stat after {};
  ASSERT_EQ(::stat(file.c_str(), &after), 0);
  // A new inode number shows that a different file was put under the name rather than the old one
  // being overwritten.
  EXPECT_NE(after.st_ino, before.st_ino) << "replaced in one step, not rewritten in place";
}

TEST(WriteOutputFile, CreatesAMissingFileAndFailsInAMissingFolder) {
  TempDir dir;
  ASSERT_TRUE(WriteOutputFile(dir.File("new.ini"), kBytes).ok);
  EXPECT_EQ(ReadFileBytes(dir.File("new.ini")), kBytes);
  EXPECT_TRUE(S_ISREG(ModeOf(dir.File("new.ini"))));

  const TOutputFileResult missing = WriteOutputFile(dir.File("no/such/folder.ini"), kBytes);
  EXPECT_FALSE(missing.ok);
  EXPECT_EQ(missing.error, ENOENT);
  // dir.Path() names the temporary folder itself, so the target is a directory.
  const TOutputFileResult folder = WriteOutputFile(dir.Path(), kBytes);
  EXPECT_FALSE(folder.ok);
  EXPECT_EQ(folder.error, EISDIR);
}

TEST(WriteOutputFile, LinksStayLinksAndTheirFinalTargetIsWritten) {
  TempDir dir;
  const std::string file = dir.File("real.ini");
  WriteFileBytes(file, "old");
  ASSERT_EQ(::chmod(file.c_str(), 0600), 0);
  // Two links deep, the second one relative.
  ASSERT_EQ(::symlink("real.ini", dir.File("near").c_str()), 0);
  // "far" stores the absolute path of "near", while "near" stores "real.ini" relative to its own
  // folder. Resolving must handle both forms.
  ASSERT_EQ(::symlink(dir.File("near").c_str(), dir.File("far").c_str()), 0);
  // A link to a file not made yet.
  ASSERT_EQ(::symlink("later.ini", dir.File("dangling").c_str()), 0);

  ASSERT_TRUE(WriteOutputFile(dir.File("far"), kBytes).ok);
  EXPECT_EQ(ReadFileBytes(file), kBytes);
  EXPECT_EQ(ModeOf(file) & 07777, 0600u);
  // Both links must still hold their original text, so neither was replaced by a regular file.
  EXPECT_EQ(LinkTarget(dir.File("far")), dir.File("near"));
  EXPECT_EQ(LinkTarget(dir.File("near")), "real.ini");

  ASSERT_TRUE(WriteOutputFile(dir.File("dangling"), kBytes).ok);
  EXPECT_EQ(LinkTarget(dir.File("dangling")), "later.ini");
  EXPECT_EQ(ReadFileBytes(dir.File("later.ini")), kBytes);

  // A link that names itself can never resolve, so ELOOP is expected.
  ASSERT_EQ(::symlink("loop", dir.File("loop").c_str()), 0);
  const TOutputFileResult loop = WriteOutputFile(dir.File("loop"), kBytes);
  EXPECT_FALSE(loop.ok);
  EXPECT_EQ(loop.error, ELOOP);
}

TEST(WriteOutputFile, AFifoIsWrittenIntoAndNeverWaitedForWithoutAReader) {
  TempDir dir;
  const std::string fifo = dir.File("fifo");
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);

  // With no reader open, a non-blocking write-only open of a FIFO fails with ENXIO. The test
  // expects that error, and that the FIFO is neither waited on nor replaced.
  const TOutputFileResult alone = WriteOutputFile(fifo, kBytes);
  EXPECT_FALSE(alone.ok);
  EXPECT_EQ(alone.error, ENXIO);
  EXPECT_TRUE(S_ISFIFO(ModeOf(fifo)));

  // O_NONBLOCK lets this read end open without waiting for a writer, and it lets Drain return once
  // the buffer is empty.
  const int reader = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  ASSERT_GE(reader, 0);
  ASSERT_TRUE(WriteOutputFile(fifo, kBytes).ok);
  EXPECT_EQ(Drain(reader), kBytes);
  ::close(reader);
  EXPECT_TRUE(S_ISFIFO(ModeOf(fifo)));
}

TEST(WriteOutputFile, ALinkToAnOwnDescriptorWritesThroughIt) {
  int pipeFds[2];
  ASSERT_EQ(::pipe2(pipeFds, O_NONBLOCK | O_CLOEXEC), 0);
  // Both paths name the write end pipeFds[1]. Drain empties the pipe after each pass, so the
  // second check starts from nothing.
  for (const std::string& path : {"/dev/fd/" + std::to_string(pipeFds[1]),
                                  "/proc/self/fd/" + std::to_string(pipeFds[1])}) {
    ASSERT_TRUE(WriteOutputFile(path, kBytes).ok) << path;
    EXPECT_EQ(Drain(pipeFds[0]), kBytes) << path;
  }
  ::close(pipeFds[0]);
  ::close(pipeFds[1]);

  // A regular file behind the descriptor gets the bytes after what was written there.
  TempDir dir;
  // The descriptor shares one file offset with the write through /dev/fd. Output is therefore
  // expected after "head", and "tail" is expected after the output.
  const int fd = ::open(dir.File("out").c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(::write(fd, "head\n", 5), 5);
  ASSERT_TRUE(WriteOutputFile("/dev/fd/" + std::to_string(fd), kBytes).ok);
  ASSERT_EQ(::write(fd, "tail\n", 5), 5);
  ::close(fd);
  EXPECT_EQ(ReadFileBytes(dir.File("out")), "head\n" + kBytes + "tail\n");
}

TEST(WriteOutputFile, DeviceNodesAreWrittenIntoAndStayDevices) {
  TempDir dir;
  struct Case {
    std::string name;
    unsigned minor;  // of the memory devices: 3 null, 7 full
    int error;
  };
  // An error of 0 marks the case expected to succeed.
  const Case cases[] = {{"mynull", 3, 0}, {"myfull", 7, ENOSPC}};
  for (const Case& c : cases) {
    const std::string node = dir.File(c.name);
    // Making a character device usually needs privileges, so the test is skipped where mknod
    // fails.
    if (::mknod(node.c_str(), S_IFCHR | 0666, makedev(1, c.minor)) != 0)
      GTEST_SKIP() << "device nodes cannot be made here: " << std::strerror(errno);
    const TOutputFileResult result = WriteOutputFile(node, kBytes);
    EXPECT_EQ(result.ok, c.error == 0) << c.name;
    EXPECT_EQ(result.error, c.error) << c.name;
    EXPECT_TRUE(S_ISCHR(ModeOf(node))) << c.name;
  }
}

}  // namespace
}  // namespace dtu
