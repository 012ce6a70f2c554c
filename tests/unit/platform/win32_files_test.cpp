// The Win32 file layer: the share modes standing for the open kinds, the failures' numbers and
// causes, names whatever their case, the scratch file and the rename over an open file.
#include <windows.h>

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <functional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "fake_platform.h"
#include "platform/errors.h"
#include "platform/win32.h"
#include "platform/win32_failure_cause.h"

namespace pr {
namespace {

using test::TempDir;

// Any error of op, as the door sees it.
std::optional<DoorError> ErrorFrom(const std::function<void()>& op) {
  // Only a DoorError is turned into a value; an exception of another type passes through and fails
  // the test that called.
  try {
    op();
  } catch (const DoorError& e) {
    return e;
  }
  return std::nullopt;
}

// Gives 0 when op succeeds, so a row that expects an error number fails if the call was granted.
int ErrorOf(const std::function<void()>& op) {
  const auto error = ErrorFrom(op);
  return error ? error->Number() : 0;
}

// A set makes the comparison independent of the order in which List returns the names.
std::set<std::string> Listed(FileSystem& files) {
  const auto names = files.List();
  return {names.begin(), names.end()};
}

// Two file systems over one directory play two nodes inside one process. Open goes through the
// first; a test names otherNode where the second is meant.
class Win32FilesTest : public testing::Test {
 protected:
  // The defaults make a plain, single-node open. A test of sharing has to pass both the kind and
  // multiNode.
  std::unique_ptr<File> Open(const std::string& name, OpenMode mode,
                             OpenKind kind = OpenKind::kPlain, bool multiNode = false) {
    return files->Open(name, mode, kind, multiNode);
  }

  // Declared first because both file systems below are built from its path, and members are
  // initialised in order of declaration and destroyed in reverse.
  TempDir dir;
  std::unique_ptr<FileSystem> files = MakeWin32FileSystem(dir.Path());
  // Another node on the same directory: its opens are its own.
  std::unique_ptr<FileSystem> otherNode = MakeWin32FileSystem(dir.Path());
};

// Two nodes' opens of one file: whether the second is granted while the first is open.
struct ShareCase {
  OpenKind first;
  OpenMode firstMode;
  OpenKind second;
  OpenMode secondMode;
  // Applies to both opens of the row.
  bool multiNode;
  bool granted;
};

// The mode counts as well as the kind: a log open for appending lets a shared reader in but turns
// away a shared writer. An exclusive open is turned away even by a shared holder that only reads.
constexpr ShareCase kShareCases[] = {
    {OpenKind::kShared, OpenMode::kReadWrite, OpenKind::kShared, OpenMode::kReadWrite, true, true},
    {OpenKind::kShared, OpenMode::kRead, OpenKind::kShared, OpenMode::kReadWrite, true, true},
    {OpenKind::kShared, OpenMode::kRead, OpenKind::kExclusive, OpenMode::kReadWrite, true, false},
    {OpenKind::kExclusive, OpenMode::kReadWrite, OpenKind::kShared, OpenMode::kRead, true, false},
    {OpenKind::kExclusive, OpenMode::kReadWrite, OpenKind::kExclusive, OpenMode::kRead, true, false},
    {OpenKind::kExclusive, OpenMode::kRead, OpenKind::kPlain, OpenMode::kRead, true, false},
    {OpenKind::kLog, OpenMode::kAppend, OpenKind::kLog, OpenMode::kAppend, true, false},
    {OpenKind::kLog, OpenMode::kAppend, OpenKind::kShared, OpenMode::kRead, true, true},
    {OpenKind::kLog, OpenMode::kAppend, OpenKind::kShared, OpenMode::kReadWrite, true, false},
    {OpenKind::kBulletin, OpenMode::kWrite, OpenKind::kShared, OpenMode::kRead, true, false},
    {OpenKind::kBulletin, OpenMode::kWrite, OpenKind::kBulletin, OpenMode::kWrite, true, false},
    {OpenKind::kPlain, OpenMode::kReadWrite, OpenKind::kPlain, OpenMode::kReadWrite, true, true},
    // In single-node operation every kind is plain.
    {OpenKind::kExclusive, OpenMode::kReadWrite, OpenKind::kExclusive, OpenMode::kReadWrite, false,
     true},
    {OpenKind::kLog, OpenMode::kAppend, OpenKind::kLog, OpenMode::kAppend, false, true},
};

TEST_F(Win32FilesTest, TheOpenKindsShareAsTheirShareModesSay) {
  for (const ShareCase& c : kShareCases) {
    SCOPED_TRACE(testing::Message() << "kinds " << static_cast<int>(c.first) << " then "
                                    << static_cast<int>(c.second) << ", multi-node " << c.multiNode);
    // Written afresh for each row, since a row that opens with kWrite empties the file. The handle
    // of the row before was closed when held left its scope.
    dir.Write("PIP-RUSH.DAT", "record");
    auto held = Open("PIP-RUSH.DAT", c.firstMode, c.first, c.multiNode);
    // A granted second file is closed again inside the lambda, as nothing keeps the pointer
    // returned.
    const auto error = ErrorFrom(
        [&] { otherNode->Open("PIP-RUSH.DAT", c.secondMode, c.second, c.multiNode); });
    if (c.granted) {
      EXPECT_FALSE(error) << error->what();
      continue;
    }
    ASSERT_TRUE(error);
    EXPECT_EQ(error->Number(), kErrPermission);
    EXPECT_FALSE(error->IsRefusal()) << "a sharing conflict, tried again";
    // Both file systems share a directory, so the first one's Resolve gives the path that the
    // second reports.
    EXPECT_EQ(error->Cause(), "another node holds it (opening " + files->Resolve("PIP-RUSH.DAT") + ")");
  }
}

TEST_F(Win32FilesTest, ARefusedRewriteLeavesTheHoldersFileWhole) {
  dir.Write("PIP-RUSH.DAT", "record");
  auto held = Open("PIP-RUSH.DAT", OpenMode::kReadWrite, OpenKind::kShared, true);
  // kWrite discards the old content, so the refusal has to come before anything is cut. Otherwise
  // the holder would read back an empty file below.
  EXPECT_EQ(ErrorOf([&] {
              otherNode->Open("PIP-RUSH.DAT", OpenMode::kWrite, OpenKind::kExclusive, true);
            }),
            kErrPermission);
  EXPECT_EQ(held->ReadAll(), "record");
  held.reset();
  // Once the holder is gone the same open is granted.
  otherNode->Open("PIP-RUSH.DAT", OpenMode::kWrite, OpenKind::kExclusive, true)->Append("new");
  EXPECT_EQ(dir.Read("PIP-RUSH.DAT"), "new");
}

// Two nodes appending to one log each add their lines at the end as it is then.
TEST_F(Win32FilesTest, AppendsOfTwoNodesGoToTheEndAsItIsThen) {
  auto mine = Open("PIP-RUSH.LOG", OpenMode::kAppend);
  auto theirs = otherNode->Open("PIP-RUSH.LOG", OpenMode::kAppend, OpenKind::kPlain, false);
  // Each write must look up the end anew. After "one" and its line end, this handle's own position
  // is 5, but the other node then fills bytes 5 to 9, so "three" belongs at 10. A remembered
  // position would overwrite "two".
  mine->Append("one\r\n");
  theirs->Append("two\r\n");
  mine->Append("three\r\n");
  EXPECT_EQ(dir.Read("PIP-RUSH.LOG"), "one\r\ntwo\r\nthree\r\n");
}

TEST_F(Win32FilesTest, FindsAnExistingFileWhateverItsCaseAndNamesItsSpelling) {
  dir.Write("league.pr", "sysop's file");
  std::filesystem::create_directory(dir.Path() / "Sub");
  dir.Write("Sub/File.Txt", "inside");
  EXPECT_EQ(Open("LEAGUE.PR", OpenMode::kRead)->ReadAll(), "sysop's file");
  EXPECT_EQ(Open("SUB\\FILE.TXT", OpenMode::kRead)->ReadAll(), "inside");
  EXPECT_TRUE(files->Exists("League.Pr"));
  EXPECT_EQ(files->Resolve("SUB\\FILE.TXT"), (dir.Path() / "Sub" / "File.Txt").generic_string());
  // Rewriting under another case reuses the file that is there and keeps its spelling, so the
  // listing shows league.pr and no second entry. The listing includes directories, hence Sub.
  Open("LEAGUE.PR", OpenMode::kWrite)->Append("new");
  EXPECT_EQ(Listed(*files), (std::set<std::string>{"league.pr", "Sub"}));
  // An absolute name is not joined to the directory; only its backslashes are turned.
  EXPECT_EQ(files->Resolve("C:\\Abs\\Path"), "C:/Abs/Path");
  EXPECT_EQ(files->Resolve("\\\\Server\\Share\\DOOR.SYS"), "//Server/Share/DOOR.SYS");
  EXPECT_EQ(files->Resolve("\\Node1\\DOOR.SYS"), "/Node1/DOOR.SYS") << "the current drive's root";
}

TEST_F(Win32FilesTest, FailuresCarryTheNumbersOfPosix) {
  dir.Write("THERE.TXT", "x");
  std::filesystem::create_directory(dir.Path() / "ADIR");
  // The table separates a missing last part (file not found) from a missing or unusable directory
  // before it (path not found). A file used as a directory counts as the second.
  const struct {
    const char* what;
    std::function<void()> op;
    int number;
  } cases[] = {
      {"missing", [&] { Open("MISSING.TXT", OpenMode::kRead); }, kErrFileNotFound},
      {"no directory", [&] { Open("NODIR\\FILE.TXT", OpenMode::kRead); }, kErrPathNotFound},
      {"no directory, new", [&] { Open("NODIR\\FILE.TXT", OpenMode::kWrite); }, kErrPathNotFound},
      {"a file as a directory", [&] { Open("THERE.TXT\\FILE.TXT", OpenMode::kRead); },
       kErrPathNotFound},
      {"empty", [&] { Open("", OpenMode::kRead); }, kErrBadFileName},
      {"NUL", [&] { Open(std::string("A\0B", 3), OpenMode::kRead); }, kErrBadFileName},
      {"too long", [&] { Open(std::string(5000, 'N'), OpenMode::kReadWrite); }, kErrBadFileName},
      {"wild", [&] { Open("A*B.TXT", OpenMode::kReadWrite); }, kErrBadFileName},
      {"exists", [&] { Open("THERE.TXT", OpenMode::kCreateNew); }, kErrFileExists},
      {"a directory", [&] { Open("ADIR", OpenMode::kRead); }, kErrDeviceIo},
      {"remove missing", [&] { files->Remove("MISSING.TXT"); }, kErrFileNotFound},
      {"rename missing", [&] { files->Rename("MISSING.TXT", "OTHER.TXT"); }, kErrFileNotFound},
      {"rename to no directory", [&] { files->Rename("THERE.TXT", "NODIR\\OTHER.TXT"); },
       kErrPathNotFound},
  };
  // The lambdas run here, in table order, on one directory. Each must fail without changing it,
  // because later rows and the checks below rely on THERE.TXT and ADIR.
  for (const auto& c : cases) EXPECT_EQ(ErrorOf(c.op), c.number) << c.what;
  EXPECT_FALSE(files->Exists(""));
  EXPECT_FALSE(files->Exists("MISSING.TXT"));
  // Exists answers for files only: the directory is there, yet the answer is false.
  EXPECT_FALSE(files->Exists("ADIR"));
  // Neither the refused kCreateNew nor the failed rename touched the content.
  EXPECT_EQ(dir.Read("THERE.TXT"), "x");
}

TEST_F(Win32FilesTest, FailuresNameTheirCauseInTheSysopsWords) {
  const auto missing = ErrorFrom([&] { Open("MISSING.TXT", OpenMode::kRead); });
  ASSERT_TRUE(missing);
  EXPECT_EQ(missing->Cause(), "there is no such file (opening " + files->Resolve("MISSING.TXT") + ")");
  const auto noDirectory = ErrorFrom([&] { Open("NODIR\\FILE.TXT", OpenMode::kRead); });
  ASSERT_TRUE(noDirectory);
  // rfind with position 0 finds the text only at the very start, so this is a test for a prefix;
  // the path that follows is left open.
  EXPECT_EQ(noDirectory->Cause().rfind("a directory on its path is missing", 0), 0u);
  const struct {
    DWORD err;
    const char* cause;
  } causes[] = {
      {ERROR_DISK_FULL, "the disk is full"},
      {ERROR_HANDLE_DISK_FULL, "the disk is full"},
      {ERROR_DISK_QUOTA_EXCEEDED, "the disk is full for the door's user (its quota is used up)"},
      {ERROR_ACCESS_DENIED, "the user the door runs as has no permission for it"},
      {ERROR_SHARING_VIOLATION, "another node holds it"},
      {ERROR_WRITE_PROTECT, "the disk is read-only"},
      {ERROR_FILE_EXISTS, "a file of that name is there already"},
  };
  for (const auto& c : causes) EXPECT_EQ(Win32Cause(c.err), c.cause) << c.err;
  // One the door has no words of its own for: the system's, marked as such.
  EXPECT_EQ(Win32Cause(ERROR_NOT_SAME_DEVICE),
            "the system reports \"" + Win32Message(ERROR_NOT_SAME_DEVICE) + "\"");
  EXPECT_NE(Win32Message(ERROR_NOT_SAME_DEVICE), "error 17") << "the system's own text";
  // Windows ends its message texts with a line break. It has to be cut off, because the cause
  // quotes the text in the middle of a sentence.
  EXPECT_NE(Win32Message(ERROR_NOT_SAME_DEVICE).back(), '\n');
}

// A file replaced whole while another node reads it: the name takes the new file at once,
// the reader reads on from the old, and nothing is left beside them.
TEST_F(Win32FilesTest, ARenameReplacesAFileThatIsOpen) {
  dir.Write("PIP-RUSH.DAT", "old");
  auto reader = otherNode->Open("PIP-RUSH.DAT", OpenMode::kRead, OpenKind::kShared, true);
  // A second handle on the old file, this one opened for writing as well, so the rename has to
  // succeed over both a reader and a writer.
  auto holder = Open("PIP-RUSH.DAT", OpenMode::kReadWrite, OpenKind::kShared, true);
  {
    auto scratch = Open("PIP-RUSH.SRT", OpenMode::kScratch, OpenKind::kExclusive, true);
    scratch->WriteAt(0, "new");
    scratch->Sync();
    // Runs while the scratch file is itself still open; its handle closes at the end of this
    // block.
    files->Rename("PIP-RUSH.SRT", "PIP-RUSH.DAT");
  }
  EXPECT_EQ(dir.Read("PIP-RUSH.DAT"), "new");
  EXPECT_EQ(reader->ReadAll(), "old");
  // The name now leads to another file, while the two handles opened before the rename still share
  // the old identity.
  EXPECT_NE(reader->Id(), Open("PIP-RUSH.DAT", OpenMode::kRead)->Id());
  EXPECT_EQ(holder->Id(), reader->Id());
  // Both handles on the old file are closed before the listing, which must then show the one name
  // and no remnant.
  reader.reset();
  holder.reset();
  EXPECT_EQ(Listed(*files), std::set<std::string>{"PIP-RUSH.DAT"});
}

TEST_F(Win32FilesTest, AScratchFileIsMadeAnewOverOneARunLeft) {
  // Single-node opens treat every kind as plain, so both settings are tried: starting empty must
  // not depend on the share mode.
  for (bool multiNode : {false, true}) {
    dir.Write("BULL.NEW", "left by a run cut short");
    auto file = Open("BULL.NEW", OpenMode::kScratch, OpenKind::kBulletin, multiNode);
    EXPECT_EQ(file->ReadAll(), "") << multiNode;
    // Shorter than the text left behind, so any of the old content that survived would show after
    // it.
    file->WriteAt(0, "new");
    // Closed before the file is read by name, since a bulletin file held in multi-node operation
    // can shut other readers out.
    file.reset();
    EXPECT_EQ(dir.Read("BULL.NEW"), "new");
  }
}

TEST_F(Win32FilesTest, AScratchFileAnotherNodeHoldsIsRefusedAndKept) {
  auto held = Open("A.NEW", OpenMode::kScratch, OpenKind::kExclusive, true);
  held->WriteAt(0, "being written");
  // A scratch open starts the file anew, so the conflict must be found before the holder's bytes
  // are thrown away.
  const auto error =
      ErrorFrom([&] { otherNode->Open("A.NEW", OpenMode::kScratch, OpenKind::kExclusive, true); });
  ASSERT_TRUE(error);
  EXPECT_EQ(error->Number(), kErrPermission);
  EXPECT_FALSE(error->IsRefusal()) << "a sharing conflict, tried again";
  EXPECT_EQ(held->ReadAll(), "being written");
  // The holder renames it into place while it is still open.
  files->Rename("A.NEW", "A.DAT");
  held.reset();
  EXPECT_EQ(dir.Read("A.DAT"), "being written");
  // The rename freed the scratch name, so the same open now succeeds and gives a new empty file,
  // not the one that became A.DAT.
  EXPECT_EQ(otherNode->Open("A.NEW", OpenMode::kScratch, OpenKind::kExclusive, true)->ReadAll(), "");
}

// Nodes that replace one file through one scratch name at the same moment: each one's file
// is its own from its creation to its rename; the others wait (70) and never remove it.
TEST_F(Win32FilesTest, NodesReplacingOneFileAtOnceNeverLoseTheirScratchFile) {
  constexpr int kNodes = 6;
  constexpr int kRounds = 60;
  // Atomic because the threads of several nodes may raise it at the same time.
  std::atomic<int> failures{0};
  std::vector<std::thread> nodes;
  for (int node = 0; node < kNodes; ++node) {
    nodes.emplace_back([&, node] {
      // Each thread has its own file system, as separate nodes would.
      auto mine = MakeWin32FileSystem(dir.Path());
      // The round advances only after a rename went through. A permission error falls out of the
      // catch and tries the same round again at once, so a run without failures makes 6 * 60 = 360
      // replacements.
      for (int round = 0; round < kRounds;) {
        try {
          auto file = mine->Open("BULL.ANS.NEW", OpenMode::kScratch, OpenKind::kBulletin, true);
          file->WriteAt(0, "node " + std::to_string(node));
          mine->Rename("BULL.ANS.NEW", "BULL.ANS");
          ++round;
        } catch (const DoorError& e) {
          // Only a sharing conflict is expected. Any other number, such as a missing scratch file
          // at the rename, means that another node took it away, and this thread stops.
          if (e.Number() != kErrPermission) {
            ADD_FAILURE() << "node " << node << ": " << e.what();
            ++failures;
            return;
          }
        }
      }
    });
  }
  // All threads must have ended before the results are read, and a thread still joinable when
  // destroyed would end the process.
  for (auto& node : nodes) node.join();
  EXPECT_EQ(failures, 0);
  // Which node renames last is left to chance, so only the start of the text is checked.
  EXPECT_EQ(dir.Read("BULL.ANS").rfind("node ", 0), 0u);
  EXPECT_EQ(Listed(*files), std::set<std::string>{"BULL.ANS"});
}

TEST_F(Win32FilesTest, AnOpenFileKeepsItsIdentityAcrossARename) {
  // OLD.RES does not exist yet: kReadWrite creates a missing file.
  auto file = Open("OLD.RES", OpenMode::kReadWrite);
  const FileId before = file->Id();
  files->Rename("old.res", "PR0496.RES");
  EXPECT_EQ(file->Id(), before);
  EXPECT_EQ(Open("PR0496.RES", OpenMode::kRead)->Id(), before);
  // Compared while the first file is still open, so its identity is in use and cannot have passed
  // to the new file.
  EXPECT_NE(Open("OTHER.RES", OpenMode::kReadWrite)->Id(), before);
  file.reset();
  // Remove finds the file whatever its case, as Open and Rename do.
  files->Remove("pr0496.res");
  EXPECT_FALSE(dir.Exists("PR0496.RES"));
}

}  // namespace
}  // namespace pr
