// What the file layer of every system does alike: the open modes and their reads and writes.
#include "platform/files.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "fake_platform.h"
#include "platform/errors.h"
#include "system_files.h"

namespace pr {
namespace {

class FileLayerTest : public testing::Test {
 protected:
  // Opens as kPlain in single-node operation, so that no sharing between nodes enters these tests.
  std::unique_ptr<File> Open(const std::string& name, OpenMode mode) {
    return files->Open(name, mode, OpenKind::kPlain, false);
  }

  test::TempDir dir;
  // Declared after dir, so it is built once the directory exists and goes before it.
  std::unique_ptr<FileSystem> files = test::MakeSystemFileSystem(dir.Path());
};

TEST_F(FileLayerTest, ModesReadWriteAppendAndTruncate) {
  {
    auto f = Open("REC.DAT", OpenMode::kReadWrite);  // created when missing
    // The later half is written first: the file grows to eight bytes at once, and the next write
    // fills its front.
    f->WriteAt(4, "5678");
    f->WriteAt(0, "1234");
    EXPECT_EQ(f->Size(), 8);
    EXPECT_EQ(f->ReadAt(2, 4), "3456");
    // A read that passes the end gives what there is: two bytes from 6 in a file of 8, and none
    // from 20.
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
  // Unlike kWrite just before, kReadWrite keeps the contents, and Append goes to the end without
  // any earlier read or write.
  Open("REC.DAT", OpenMode::kReadWrite)->Append("!");
  EXPECT_EQ(dir.Read("REC.DAT"), "w!");
}

TEST_F(FileLayerTest, AnOffsetOrSizeBelowZeroIsTheDoorsOwnFault) {
  auto f = Open("REC.DAT", OpenMode::kReadWrite);
  f->WriteAt(0, "keep");
  for (const auto& op : {std::function<void()>([&] { f->ReadAt(-1, 1); }),
                         std::function<void()>([&] { f->WriteAt(-1, "x"); }),
                         std::function<void()>([&] { f->Truncate(-1); })}) {
    try {
      op();
      ADD_FAILURE() << "no failure";
    } catch (const DoorError& e) {
      EXPECT_EQ(e.Number(), kErrIllegalCall);
      EXPECT_NE(e.Cause().find("below zero"), std::string::npos) << e.Cause();
    }
  }
  // The refused calls must leave the file as it was.
  EXPECT_EQ(f->ReadAll(), "keep");
}

}  // namespace
}  // namespace pr
