#include "platform/files.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "fake_platform.h"
#include "platform/errors.h"
#include "platform/posix.h"

namespace pr {
namespace {

using test::TempDir;

TEST(SplitLinesTest, SplitsAtEveryLineEnd) {
  struct Case {
    std::string text;
    std::vector<std::string> lines;
  } cases[] = {
      {"", {}},
      {"one", {"one"}},
      {"one\r\ntwo\r\n", {"one", "two"}},
      {"one\ntwo\rthree", {"one", "two", "three"}},
      {"a\r\n\r\nb", {"a", "", "b"}},
      {"\r\n", {""}},
      {"a\n\rb", {"a", "", "b"}},
      {"last\r\n\x1a", {"last"}},
      {"last\x1a", {"last"}},
      {"\x1a", {}},
      {"mid\x1azz\r\n", {"mid\x1azz"}},
  };
  for (const auto& c : cases) EXPECT_EQ(SplitLines(c.text), c.lines) << testing::PrintToString(c.text);
}

class PosixFilesTest : public testing::Test {
 protected:
  std::unique_ptr<File> Open(const std::string& name, OpenMode mode,
                             OpenKind kind = OpenKind::kPlain, bool multiNode = false) {
    return files->Open(name, mode, kind, multiNode);
  }
  int ErrorOf(const std::function<void()>& op) {
    try {
      op();
    } catch (const DoorError& e) {
      return e.Number();
    }
    return 0;
  }

  TempDir dir;
  std::unique_ptr<FileSystem> files = MakePosixFileSystem(dir.Path());
};

TEST_F(PosixFilesTest, FindsAnExistingFileWhateverItsCase) {
  dir.Write("league.pr", "sysop's file");
  std::filesystem::create_directory(dir.Path() / "Sub");
  dir.Write("Sub/File.Txt", "inside");

  EXPECT_EQ(Open("LEAGUE.PR", OpenMode::kRead)->ReadAll(), "sysop's file");
  EXPECT_EQ(Open("SUB\\FILE.TXT", OpenMode::kRead)->ReadAll(), "inside");
  EXPECT_EQ(Open("sub/file.txt", OpenMode::kRead)->ReadAll(), "inside");
  EXPECT_TRUE(files->Exists("League.Pr"));
  EXPECT_EQ(files->Resolve("SUB\\FILE.TXT"), (dir.Path() / "Sub" / "File.Txt").string());

  // A write of an existing file goes to the sysop's spelling, not to a second file.
  Open("LEAGUE.PR", OpenMode::kWrite)->Append("new");
  EXPECT_EQ(dir.Read("league.pr"), "new");
  EXPECT_FALSE(dir.Exists("LEAGUE.PR"));
}

TEST_F(PosixFilesTest, ExactSpellingWinsAndNewFilesKeepTheirs) {
  dir.Write("Data.Dat", "mixed");
  dir.Write("DATA.DAT", "upper");
  EXPECT_EQ(Open("DATA.DAT", OpenMode::kRead)->ReadAll(), "upper");

  std::filesystem::create_directory(dir.Path() / "node1");
  Open("NODE1\\New.Txt", OpenMode::kReadWrite)->Append("x");
  EXPECT_TRUE(dir.Exists("node1/New.Txt"));
  EXPECT_EQ(files->Resolve("/abs/Path"), "/abs/Path");
}

TEST_F(PosixFilesTest, ModesReadWriteAppendAndTruncate) {
  {
    auto f = Open("REC.DAT", OpenMode::kReadWrite);  // created when missing
    f->WriteAt(4, "5678");
    f->WriteAt(0, "1234");
    EXPECT_EQ(f->Size(), 8);
    EXPECT_EQ(f->ReadAt(2, 4), "3456");
    EXPECT_EQ(f->ReadAt(6, 100), "78");
    EXPECT_EQ(f->ReadAt(20, 4), "");
    f->Truncate(3);
    EXPECT_EQ(f->ReadAll(), "123");
  }
  {
    auto f = Open("REC.DAT", OpenMode::kAppend);
    f->Append("+a");
    f->Append("+b");
  }
  EXPECT_EQ(dir.Read("REC.DAT"), "123+a+b");
  Open("REC.DAT", OpenMode::kWrite)->Append("w");
  EXPECT_EQ(dir.Read("REC.DAT"), "w");
  Open("REC.DAT", OpenMode::kReadWrite)->Append("!");
  EXPECT_EQ(dir.Read("REC.DAT"), "w!");
}

TEST_F(PosixFilesTest, FailuresCarryTheirErrorNumbers) {
  dir.Write("THERE.TXT", "x");
  EXPECT_EQ(ErrorOf([&] { Open("MISSING.TXT", OpenMode::kRead); }), kErrFileNotFound);
  EXPECT_EQ(ErrorOf([&] { Open("NODIR\\FILE.TXT", OpenMode::kRead); }), kErrPathNotFound);
  EXPECT_EQ(ErrorOf([&] { Open("NODIR\\FILE.TXT", OpenMode::kWrite); }), kErrPathNotFound);
  EXPECT_EQ(ErrorOf([&] { Open("THERE.TXT\\FILE.TXT", OpenMode::kRead); }), kErrPathNotFound);
  EXPECT_EQ(ErrorOf([&] { Open("", OpenMode::kRead); }), kErrBadFileName);
  EXPECT_EQ(ErrorOf([&] { Open(std::string("A\0B", 3), OpenMode::kRead); }), kErrBadFileName);
  EXPECT_EQ(ErrorOf([&] { Open(std::string(5000, 'N'), OpenMode::kReadWrite); }), kErrBadFileName);
  EXPECT_EQ(ErrorOf([&] { files->Remove("MISSING.TXT"); }), kErrFileNotFound);
  EXPECT_EQ(ErrorOf([&] { files->Rename("MISSING.TXT", "OTHER.TXT"); }), kErrFileNotFound);
  EXPECT_EQ(ErrorOf([&] { files->Rename("THERE.TXT", "NODIR\\OTHER.TXT"); }), kErrPathNotFound);
  EXPECT_FALSE(files->Exists(""));
  EXPECT_FALSE(files->Exists("MISSING.TXT"));
  std::filesystem::create_directory(dir.Path() / "ADIR");
  EXPECT_FALSE(files->Exists("ADIR"));
  EXPECT_NE(ErrorOf([&] { Open("ADIR", OpenMode::kRead); }), 0);
}

TEST_F(PosixFilesTest, NoPermissionIsError70) {
  dir.Write("LOCKED.DAT", "x");
  chmod((dir.Path() / "LOCKED.DAT").c_str(), 0);
  chmod(dir.Path().c_str(), 0755);
  if (geteuid() != 0) {
    EXPECT_EQ(ErrorOf([&] { Open("LOCKED.DAT", OpenMode::kRead); }), kErrPermission);
    return;
  }
  // Root may open any file: the open is tried by a child that has become an ordinary user.
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    if (setgid(65534) != 0 || setuid(65534) != 0) _exit(2);
    _exit(ErrorOf([&] { Open("LOCKED.DAT", OpenMode::kRead); }) == kErrPermission ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
}

TEST_F(PosixFilesTest, RemovesAndRenamesWhateverTheCase) {
  dir.Write("old.res", "r");
  files->Rename("OLD.RES", "PR0496.RES");
  EXPECT_EQ(dir.Read("PR0496.RES"), "r");
  files->Remove("pr0496.res");
  EXPECT_FALSE(dir.Exists("PR0496.RES"));
}

// A child process holds the file open with a kind; the parent tries its own opens meanwhile.
class LockingTest : public PosixFilesTest {
 protected:
  void ChildHolds(OpenKind kind, bool multiNode) {
    int ready[2], done[2];
    ASSERT_EQ(pipe(ready), 0);
    ASSERT_EQ(pipe(done), 0);
    child_ = fork();
    ASSERT_GE(child_, 0);
    if (child_ == 0) {
      close(ready[0]);
      close(done[1]);
      std::unique_ptr<File> file;
      char c = 'y';
      try {
        file = Open("PIP-RUSH.DAT", OpenMode::kReadWrite, kind, multiNode);
      } catch (const DoorError&) {
        c = 'n';
      }
      // The file stays open, its lock held, until the parent closes its end of the pipe.
      if (write(ready[1], &c, 1) != 1 || read(done[0], &c, 1) < 0) _exit(2);
      _exit(0);
    }
    close(ready[1]);
    close(done[0]);
    char c = 0;
    ASSERT_EQ(read(ready[0], &c, 1), 1);
    close(ready[0]);
    ASSERT_EQ(c, 'y');
    done_ = done[1];
  }
  void TearDown() override {
    if (child_ <= 0) return;
    close(done_);
    int status = 0;
    waitpid(child_, &status, 0);
  }

  pid_t child_ = -1;
  int done_ = -1;
};

TEST_F(LockingTest, AnExclusiveHolderRefusesSharedAndExclusiveOpens) {
  dir.Write("PIP-RUSH.DAT", "record");
  ChildHolds(OpenKind::kExclusive, true);
  for (OpenKind kind : {OpenKind::kShared, OpenKind::kExclusive, OpenKind::kLog, OpenKind::kBulletin})
    EXPECT_EQ(ErrorOf([&] { Open("PIP-RUSH.DAT", OpenMode::kRead, kind, true); }), kErrPermission);
  // A refused rewrite must not have emptied the holder's file.
  EXPECT_EQ(ErrorOf([&] { Open("PIP-RUSH.DAT", OpenMode::kWrite, OpenKind::kExclusive, true); }),
            kErrPermission);
  EXPECT_EQ(dir.Read("PIP-RUSH.DAT"), "record");
  EXPECT_EQ(Open("PIP-RUSH.DAT", OpenMode::kRead, OpenKind::kPlain, true)->ReadAll(), "record");
  // In single-node operation nothing is locked.
  EXPECT_EQ(Open("PIP-RUSH.DAT", OpenMode::kRead, OpenKind::kExclusive, false)->ReadAll(), "record");
}

TEST_F(LockingTest, SharedOpensCoexistButKeepExclusiveOut) {
  dir.Write("PIP-RUSH.DAT", "record");
  ChildHolds(OpenKind::kShared, true);
  EXPECT_EQ(Open("PIP-RUSH.DAT", OpenMode::kReadWrite, OpenKind::kShared, true)->ReadAll(), "record");
  EXPECT_EQ(ErrorOf([&] { Open("PIP-RUSH.DAT", OpenMode::kRead, OpenKind::kExclusive, true); }),
            kErrPermission);
}

TEST_F(LockingTest, SingleNodeOpensTakeNoLocks) {
  dir.Write("PIP-RUSH.DAT", "record");
  ChildHolds(OpenKind::kExclusive, false);
  EXPECT_EQ(Open("PIP-RUSH.DAT", OpenMode::kRead, OpenKind::kExclusive, true)->ReadAll(), "record");
}

}  // namespace
}  // namespace pr
