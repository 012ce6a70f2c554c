/*
 * Tries the POSIX file system on real files in a temporary directory: names in any case, error
 * numbers and their causes, locks between nodes, symbolic links and scratch files. Failures arrive
 * as DoorError, which ErrorOf reduces to its number and ErrorFrom hands back whole. Other nodes
 * are mostly played by forked children, with pipes or exit codes telling the parent how they
 * fared. The tests that need a link owned by another user are skipped unless run as root.
 */
#include "platform/files.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "fake_platform.h"
#include "platform/errors.h"
#include "platform/posix.h"

namespace pr {
namespace {

using test::TempDir;

// CR LF is one line end, but LF CR is two, so a\n\rb has an empty line in the middle. A line end
// at the close of the text starts no further line. A 1Ah is dropped only as the last byte: alone
// it gives no lines, and in the middle it stays part of its line.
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
  // Without the last two arguments an open takes no lock; the locking tests pass both.
  std::unique_ptr<File> Open(const std::string& name, OpenMode mode,
                             OpenKind kind = OpenKind::kPlain, bool multiNode = false) {
    return files->Open(name, mode, kind, multiNode);
  }
  // Gives 0 when nothing was thrown, so 0 stands for success in the checks.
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
  // A backslash parts directories as in DOS, and each part is matched by itself: SUB finds Sub,
  // then FILE.TXT finds File.Txt.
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
  // Both files match when case is ignored, so the exact spelling has to be looked for first.
  EXPECT_EQ(Open("DATA.DAT", OpenMode::kRead)->ReadAll(), "upper");

  std::filesystem::create_directory(dir.Path() / "node1");
  // The directory part is matched to node1, which exists; the file is new and keeps the spelling
  // asked for.
  Open("NODE1\\New.Txt", OpenMode::kReadWrite)->Append("x");
  EXPECT_TRUE(dir.Exists("node1/New.Txt"));
  // An absolute path is not put under the door's directory.
  EXPECT_EQ(files->Resolve("/abs/Path"), "/abs/Path");
}

TEST_F(PosixFilesTest, FailuresCarryTheirErrorNumbers) {
  dir.Write("THERE.TXT", "x");
  EXPECT_EQ(ErrorOf([&] { Open("MISSING.TXT", OpenMode::kRead); }), kErrFileNotFound);
  EXPECT_EQ(ErrorOf([&] { Open("NODIR\\FILE.TXT", OpenMode::kRead); }), kErrPathNotFound);
  EXPECT_EQ(ErrorOf([&] { Open("NODIR\\FILE.TXT", OpenMode::kWrite); }), kErrPathNotFound);
  // A file used as a directory is a bad path, not a missing file.
  EXPECT_EQ(ErrorOf([&] { Open("THERE.TXT\\FILE.TXT", OpenMode::kRead); }), kErrPathNotFound);
  EXPECT_EQ(ErrorOf([&] { Open("", OpenMode::kRead); }), kErrBadFileName);
  // The length is given because the name holds a NUL, at which a plain literal would end.
  EXPECT_EQ(ErrorOf([&] { Open(std::string("A\0B", 3), OpenMode::kRead); }), kErrBadFileName);
  // Far longer than the 255 bytes that common file systems allow for one name.
  EXPECT_EQ(ErrorOf([&] { Open(std::string(5000, 'N'), OpenMode::kReadWrite); }), kErrBadFileName);
  EXPECT_EQ(ErrorOf([&] { files->Remove("MISSING.TXT"); }), kErrFileNotFound);
  EXPECT_EQ(ErrorOf([&] { files->Rename("MISSING.TXT", "OTHER.TXT"); }), kErrFileNotFound);
  EXPECT_EQ(ErrorOf([&] { files->Rename("THERE.TXT", "NODIR\\OTHER.TXT"); }), kErrPathNotFound);
  EXPECT_FALSE(files->Exists(""));
  EXPECT_FALSE(files->Exists("MISSING.TXT"));
  std::filesystem::create_directory(dir.Path() / "ADIR");
  // Exists answers for files only; a directory of that name does not count.
  EXPECT_FALSE(files->Exists("ADIR"));
  EXPECT_NE(ErrorOf([&] { Open("ADIR", OpenMode::kRead); }), 0);
}

// What the sysop reads beside the number: the cause in plain words and the file.
TEST_F(PosixFilesTest, FailuresNameTheirCauseAndTheirFile) {
  dir.Write("THERE.TXT", "x");
  std::filesystem::create_directory(dir.Path() / "ADIR");
  // The causes give the full path with forward slashes, even where the caller wrote a backslash.
  const std::string at = dir.Path().string() + "/";
  const struct {
    const char* name;
    std::function<void()> op;
    int number;
    std::string cause;
  } cases[] = {
      {"missing file", [&] { Open("MISSING.TXT", OpenMode::kRead); }, kErrFileNotFound,
       "there is no such file (opening " + at + "MISSING.TXT)"},
      {"missing directory", [&] { Open("NODIR\\FILE.TXT", OpenMode::kRead); }, kErrPathNotFound,
       "a directory on its path is missing or is not a directory (opening " + at +
           "NODIR/FILE.TXT)"},
      {"directory read", [&] { Open("ADIR", OpenMode::kRead); }, kErrDeviceIo,
       "it is a directory, not a file (opening " + at + "ADIR)"},
      {"directory written", [&] { Open("ADIR", OpenMode::kReadWrite); }, kErrDeviceIo,
       "it is a directory, not a file (opening " + at + "ADIR)"},
      {"rename into a missing directory", [&] { files->Rename("THERE.TXT", "NODIR\\B.TXT"); },
       kErrPathNotFound,
       "a directory on its path is missing or is not a directory (renaming a file to " + at +
           "NODIR/B.TXT)"},
      {"empty name", [&] { Open("", OpenMode::kRead); }, kErrBadFileName, "a file name is empty"},
  };
  // A case that throws nothing is recorded as a failure, and the loop goes on to the next.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    try {
      c.op();
      ADD_FAILURE() << "no failure";
    } catch (const DoorError& e) {
      EXPECT_EQ(e.Number(), c.number);
      EXPECT_EQ(e.Cause(), c.cause);
    }
  }
}

// A file size limit on the door's process is a full disk for the file that meets it.
TEST_F(PosixFilesTest, AWriteThatFindsNoRoomSaysTheDiskIsFull) {
  auto file = Open("BIG.DAT", OpenMode::kWrite);
  rlimit saved{};
  getrlimit(RLIMIT_FSIZE, &saved);
  rlimit limit = saved;
  // Only the soft limit is lowered. The hard one stays, so the process may raise the soft limit
  // again without being root.
  limit.rlim_cur = 100;
  // Crossing the limit raises SIGXFSZ, which by default kills the process. Once it is ignored, the
  // write fails with EFBIG instead, and that is the error under test.
  const sighandler_t oldHandler = signal(SIGXFSZ, SIG_IGN);
  setrlimit(RLIMIT_FSIZE, &limit);
  std::optional<DoorError> error;
  try {
    // The first 100 of the 200 bytes still fit, so a write cut short must end as an error and not
    // pass for a success.
    file->WriteAt(0, std::string(200, 'x'));
  } catch (const DoorError& e) {
    error = e;
  }
  // The limit and the handler are put back before any check, because a failed ASSERT leaves the
  // function at once and later tests would run under the limit.
  setrlimit(RLIMIT_FSIZE, &saved);
  signal(SIGXFSZ, oldHandler);
  ASSERT_TRUE(error);
  EXPECT_EQ(error->Number(), 61);
  EXPECT_EQ(error->Cause(), "the disk is full for this file (it has reached the largest size "
                            "allowed) (writing " + dir.Path().string() + "/BIG.DAT)");
}

TEST_F(PosixFilesTest, NoPermissionIsError70) {
  dir.Write("LOCKED.DAT", "x");
  chmod((dir.Path() / "LOCKED.DAT").c_str(), 0);
  // The directory must be open to the other user; otherwise the child would be stopped there and
  // never reach the locked file.
  chmod(dir.Path().c_str(), 0755);
  if (geteuid() != 0) {
    EXPECT_EQ(ErrorOf([&] { Open("LOCKED.DAT", OpenMode::kRead); }), kErrPermission);
    return;
  }
  // Root may open any file: the open is tried by a child that has become an ordinary user.
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // The group goes first: after setuid the process is no longer root and may not change it. Exit
    // code 2 keeps a failed switch of user apart from a wrong error number, which gives 1.
    if (setgid(65534) != 0 || setuid(65534) != 0) _exit(2);
    // _exit keeps the child from going on into the rest of the test run and from flushing output
    // buffered by the parent a second time.
    _exit(ErrorOf([&] { Open("LOCKED.DAT", OpenMode::kRead); }) == kErrPermission ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
}

TEST_F(PosixFilesTest, RemovesAndRenamesWhateverTheCase) {
  dir.Write("old.res", "r");
  // The old name is found in any case, while the new one is written as given; the Remove after it
  // finds that file by small letters.
  files->Rename("OLD.RES", "PR0496.RES");
  EXPECT_EQ(dir.Read("PR0496.RES"), "r");
  files->Remove("pr0496.res");
  EXPECT_FALSE(dir.Exists("PR0496.RES"));
}

// A child process holds the file open with a kind; the parent tries its own opens meanwhile.
class LockingTest : public PosixFilesTest {
 protected:
  // Returns once the child has the file open. The ready pipe brings the child's y or n, and the
  // done pipe keeps it alive until TearDown. A failed ASSERT here leaves only this function, not
  // the test that called it.
  void ChildHolds(OpenKind kind, bool multiNode) {
    int ready[2], done[2];
    ASSERT_EQ(pipe(ready), 0);
    ASSERT_EQ(pipe(done), 0);
    child_ = fork();
    ASSERT_GE(child_, 0);
    if (child_ == 0) {
      close(ready[0]);
      // The child must drop its own copy of this end: while it had one open, its read of done
      // would never come to an end.
      close(done[1]);
      std::unique_ptr<File> file;
      char c = 'y';
      try {
        file = Open("PIP-RUSH.DAT", OpenMode::kReadWrite, kind, multiNode);
      } catch (const DoorError&) {
        // A refused open is reported as n, which the parent's check turns into a test failure.
        c = 'n';
      }
      // The file stays open, its lock held, until the parent closes its end of the pipe.
      if (write(ready[1], &c, 1) != 1 || read(done[0], &c, 1) < 0) _exit(2);
      _exit(0);
    }
    // With the parent's copy closed, a child that dies before writing makes the read below return
    // 0 instead of waiting for ever.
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
    // Closing the last write end lets the child's read return. The child then exits, its lock goes
    // with it, and waitpid collects it.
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
  // kLog and kBulletin meet the lock just as kShared and kExclusive do.
  for (OpenKind kind : {OpenKind::kShared, OpenKind::kExclusive, OpenKind::kLog, OpenKind::kBulletin})
    EXPECT_EQ(ErrorOf([&] { Open("PIP-RUSH.DAT", OpenMode::kRead, kind, true); }), kErrPermission);
  // A refused rewrite must not have emptied the holder's file.
  EXPECT_EQ(ErrorOf([&] { Open("PIP-RUSH.DAT", OpenMode::kWrite, OpenKind::kExclusive, true); }),
            kErrPermission);
  EXPECT_EQ(dir.Read("PIP-RUSH.DAT"), "record");
  // kPlain pays no heed to the lock, even in multi-node operation.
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
  // The child asks for exclusive use, but with multiNode false it takes no lock, so the parent's
  // exclusive open succeeds.
  ChildHolds(OpenKind::kExclusive, false);
  EXPECT_EQ(Open("PIP-RUSH.DAT", OpenMode::kRead, OpenKind::kExclusive, true)->ReadAll(), "record");
}

// Links at the door's names, owned by the door's user or by another (root changes a link's
// owner with lchown; without root the other owner cannot be made).
class LinksTest : public PosixFilesTest {
 protected:
  // Needs no account on the system: root may give a link to any number.
  static constexpr uid_t kOtherUid = 54321;
  void SetUp() override {
    target.Write("victim", "the victim's bytes");
    targetPath = (target.Path() / "victim").string();
  }
  // A link at name to the victim; owned by another user when asked (false when not root).
  bool Link(const std::string& name, bool byAnother) {
    const std::string path = (dir.Path() / name).string();
    if (symlink(targetPath.c_str(), path.c_str()) != 0) return false;
    // lchown changes the link itself, where chown would follow it and change the victim's owner.
    return !byAnother || lchown(path.c_str(), kOtherUid, kOtherUid) == 0;
  }
  // Without a failure it returns number 0, so that a test expecting an error fails on the number.
  DoorError ErrorFrom(const std::function<void()>& op) {
    try {
      op();
    } catch (const DoorError& e) {
      return e;
    }
    return DoorError(0, "no failure");
  }

  TempDir target;
  std::string targetPath;
};

TEST_F(LinksTest, AnotherUsersLinkIsRefusedInEveryModeAndNamed) {
  if (geteuid() != 0) GTEST_SKIP() << "only root can give a link another owner";
  ASSERT_TRUE(Link("PIP-RUSH.LOG", true));
  for (OpenMode mode :
       {OpenMode::kRead, OpenMode::kReadWrite, OpenMode::kAppend, OpenMode::kWrite}) {
    // A shared directory with the sticky bit refuses a creating open through the link
    // otherwise than one without.
    for (bool multiNode : {false, true}) {
      // The directory's mode changes together with multiNode, giving two combinations for each
      // open mode. 01777 is writable by everyone with the sticky bit set, as /tmp usually is.
      std::filesystem::permissions(dir.Path(), std::filesystem::perms(multiNode ? 01777 : 0755));
      const DoorError error =
          ErrorFrom([&] { Open("PIP-RUSH.LOG", mode, OpenKind::kLog, multiNode); });
      EXPECT_EQ(error.Number(), kErrPermission);
      // A lock held by another node has the same number, 70. IsRefusal tells the two apart: true
      // for this link, false for a sharing conflict, which may be tried again.
      EXPECT_TRUE(error.IsRefusal());
      EXPECT_NE(std::string(error.what()).find("PIP-RUSH.LOG: a link owned by another user"),
                std::string::npos)
          << error.what();
      EXPECT_EQ(error.Cause(), "a link owned by another user (uid 54321) is there, not followed "
                               "(opening " + (dir.Path() / "PIP-RUSH.LOG").string() + ")");
    }
  }
  // Had kWrite followed the link, the victim would now be empty.
  EXPECT_EQ(target.Read("victim"), "the victim's bytes");
  // It leads nowhere for the door: no file of that name exists.
  EXPECT_FALSE(files->Exists("PIP-RUSH.LOG"));
}

TEST_F(LinksTest, TheDoorsOwnLinkIsFollowed) {
  ASSERT_TRUE(Link("PIP-RUSH.LOG", false));
  EXPECT_TRUE(files->Exists("PIP-RUSH.LOG"));
  // The append goes through the link to the victim, and the link stays in place.
  Open("PIP-RUSH.LOG", OpenMode::kAppend, OpenKind::kLog, true)->Append(" and more");
  EXPECT_EQ(target.Read("victim"), "the victim's bytes and more");
}

TEST_F(LinksTest, AScratchFileIsMadeAnewWhateverIsAtItsName) {
  if (geteuid() != 0) GTEST_SKIP() << "only root can give a link another owner";
  ASSERT_TRUE(Link("A.NEW", true));
  ASSERT_TRUE(Link("B.NEW", false));
  dir.Write("C.NEW", "left by a run cut short");
  for (const char* name : {"A.NEW", "B.NEW", "C.NEW"}) {
    // The second pass finds the file the first one left with new in it, and must again start from
    // an empty one.
    for (bool multiNode : {false, true}) {
      auto file = Open(name, OpenMode::kScratch, OpenKind::kExclusive, multiNode);
      EXPECT_EQ(file->ReadAll(), "") << name;
      file->WriteAt(0, "new");
      struct stat st {};
      // lstat looks at the name itself, so a link left in place would show as a link and not as
      // the regular file it leads to.
      ASSERT_EQ(lstat((dir.Path() / name).c_str(), &st), 0);
      EXPECT_TRUE(S_ISREG(st.st_mode)) << name;
    }
  }
  EXPECT_EQ(target.Read("victim"), "the victim's bytes");
}

TEST_F(LinksTest, AScratchFileAnotherNodeHoldsIsRefusedAndKept) {
  auto held = Open("A.NEW", OpenMode::kScratch, OpenKind::kExclusive, true);
  held->WriteAt(0, "being written");
  // A second file system in the same process stands for the other node, so the lock has to work
  // between two opens of one process as well.
  auto other = MakePosixFileSystem(dir.Path());
  const DoorError error =
      ErrorFrom([&] { other->Open("A.NEW", OpenMode::kScratch, OpenKind::kExclusive, true); });
  EXPECT_EQ(error.Number(), kErrPermission);
  EXPECT_FALSE(error.IsRefusal()) << "a sharing conflict, tried again";
  EXPECT_EQ(dir.Read("A.NEW"), "being written");
  // Destroying the file ends the hold on it; after that the other node gets the name, with an
  // empty file.
  held.reset();
  EXPECT_EQ(other->Open("A.NEW", OpenMode::kScratch, OpenKind::kExclusive, true)->ReadAll(), "");
}

// Nodes that replace one file through one scratch name at the same moment: each one's file
// is its own from its creation to its rename; the others wait (70) and never remove it.
TEST_F(LinksTest, NodesReplacingOneFileAtOnceNeverLoseTheirScratchFile) {
  constexpr int kNodes = 8;
  constexpr int kRounds = 150;
  std::vector<pid_t> nodes;
  for (int node = 0; node < kNodes; ++node) {
    const pid_t pid = fork();
    if (pid == 0) {
      auto mine = MakePosixFileSystem(dir.Path());
      for (int round = 0; round < kRounds;) {
        try {
          // The file stays open over the rename and closes only at the end of the try block, so
          // its lock covers the whole span from creation to rename.
          auto file = mine->Open("BULL.ANS.NEW", OpenMode::kScratch, OpenKind::kBulletin, true);
          file->WriteAt(0, "node " + std::to_string(node));
          mine->Rename("BULL.ANS.NEW", "BULL.ANS");
          // A round counts only after its rename. Error 70 means another node has the scratch
          // name, and the loop tries again at once; any other error, such as a scratch file gone
          // before its rename, ends the child with 1.
          ++round;
        } catch (const DoorError& e) {
          if (e.Number() != kErrPermission) {
            fprintf(stderr, "node %d: %s\n", node, e.what());
            _exit(1);
          }
        }
      }
      _exit(0);
    }
    nodes.push_back(pid);
  }
  for (pid_t pid : nodes) {
    int status = 0;
    waitpid(pid, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  }
  // Which node came last is left to chance, so only the start of the text is checked.
  EXPECT_EQ(dir.Read("BULL.ANS").rfind("node ", 0), 0u);
}

TEST_F(PosixFilesTest, ARenamedFileTakesTheModeOfTheFileItReplaces) {
  dir.Write("PIP-RUSH.CFG", "old");
  dir.Write("PIP-RUSH.CFG.NEW", "new");
  chmod((dir.Path() / "PIP-RUSH.CFG").c_str(), 0600);
  chmod((dir.Path() / "PIP-RUSH.CFG.NEW").c_str(), 0644);
  // Without the carried-over mode, replacing a file kept at 0600 by way of a new one at 0644 would
  // open it to other users.
  files->Rename("PIP-RUSH.CFG.NEW", "PIP-RUSH.CFG");
  struct stat st {};
  ASSERT_EQ(stat((dir.Path() / "PIP-RUSH.CFG").c_str(), &st), 0);
  // The mask leaves out the file type bits that st_mode also holds.
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  EXPECT_EQ(dir.Read("PIP-RUSH.CFG"), "new");
}

}  // namespace
}  // namespace pr
