/*
 * Checks the wording of file failures: PlainCause puts a system error number into plain words, and
 * FailureCause adds to such a cause the step under way and the file it was done to.
 */
#include "platform/failure_cause.h"

#include <gtest/gtest.h>

#include <cerrno>

namespace pr::test {
namespace {

// EACCES and EPERM share one text. EWOULDBLOCK is what a lock refused without waiting reports,
// hence the other node. The ESTALE case holds the C library's own wording, so it depends on that
// library.
TEST(FailureCauseTest, NamesWhatTheSystemReportsInTheDoorsWords) {
  const struct {
    int err;
    const char* cause;
  } cases[] = {
      {ENOSPC, "the disk is full"},
      {EDQUOT, "the disk is full for the door's user (its quota is used up)"},
      {EFBIG, "the disk is full for this file (it has reached the largest size allowed)"},
      {EISDIR, "it is a directory, not a file"},
      {ENOENT, "there is no such file"},
      {ENOTDIR, "a directory on its path is missing or is not a directory"},
      {EACCES, "the user the door runs as has no permission for it"},
      {EPERM, "the user the door runs as has no permission for it"},
      {EROFS, "the disk is read-only"},
      {EIO, "the disk reports a fault reading or writing it"},
      {EWOULDBLOCK, "another node holds it"},
      {EEXIST, "a file of that name is there already"},
      {EMFILE, "too many files are open"},
      {ELOOP, "its links lead round in a circle or too far"},
      // One the door has no words of its own for: the system's, marked as such.
      {ESTALE, "the system reports \"Stale file handle\""},
  };
  for (const auto& c : cases) EXPECT_EQ(PlainCause(c.err), c.cause) << c.err;
}

// Only a ./ at the very front is dropped. An absolute path stays whole, and so does the ./ inside
// ../x/./A.TXT.
TEST(FailureCauseTest, NamesTheStepAndTheFileAsTheDoorKnowsIt) {
  EXPECT_EQ(FailureCause("the disk is full", "writing", "./PIP-RUSH.DAT"),
            "the disk is full (writing PIP-RUSH.DAT)");
  EXPECT_EQ(FailureCause("there is no such file", "opening", "/bbs/node1/DOOR.SYS"),
            "there is no such file (opening /bbs/node1/DOOR.SYS)");
  EXPECT_EQ(FailureCause("there is no such file", "opening", "../x/./A.TXT"),
            "there is no such file (opening ../x/./A.TXT)");
}

}  // namespace
}  // namespace pr::test
