// Files of the door directory with the sharing kinds of a multi-node door.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace pr {

// How other nodes may use a file while this node has it open. In single-node operation
// every kind behaves as kPlain.
enum class OpenKind {
  kShared,     // others may read and write too
  kExclusive,  // others' shared and exclusive opens fail (error 70) while open
  kLog,        // append; others may read but not write
  kBulletin,   // write access, default sharing
  kPlain,      // no sharing stated
};

enum class OpenMode {
  kRead,       // must exist
  kReadWrite,  // created empty when missing
  kAppend,     // created when missing; every write goes to the end
  kWrite,      // created or truncated
  kCreateNew,  // created; DoorError 58 when it exists already (one atomic step)
  kScratch,    // created anew, to be written whole and renamed into place: whatever is at
               // the name (a file a run cut short left, a link) is removed, never opened;
               // in multi-node operation DoorError 70 while another node holds it
};

// Which file an open file is, whatever name it has now.
struct FileId {
  uint64_t device = 0;
  uint64_t inode = 0;
  bool operator==(const FileId&) const = default;
};

// An open file. Closed when destroyed. Failures throw DoorError with the error number.
class File {
 public:
  virtual ~File() = default;
  virtual int64_t Size() = 0;
  // Up to n bytes from offset; shorter at the end of the file.
  virtual std::string ReadAt(int64_t offset, size_t n) = 0;
  virtual std::string ReadAll() = 0;
  virtual void WriteAt(int64_t offset, std::string_view bytes) = 0;
  // Appends at the end of the file (the only write of kAppend).
  virtual void Append(std::string_view bytes) = 0;
  virtual void Truncate(int64_t size) = 0;
  // Returns once everything written is on the disk (or fails with its error number).
  virtual void Sync() = 0;
  // Which file this is, to tell it from a file renamed over its name meanwhile.
  virtual FileId Id() = 0;
  // Takes this file's append turn, kept until the file is closed: records are appended one
  // node at a time while other nodes go on reading and writing. Another node's LockAppends
  // of the same file waits meanwhile (as an open waits for a lock, SetLockWait); its shared
  // opens, reads and writes do not, while an exclusive open waits for the turn too. Does
  // nothing outside multi-node operation. The holder of the turn is never kept waiting: it needs
  // nothing more of the file's locks.
  // REQUIRES: opened with OpenKind::kShared.
  virtual void LockAppends() = 0;
};

class FileSystem {
 public:
  virtual ~FileSystem() = default;
  // Opens a file of the door directory. A name with "\" or "/" separators may reach other
  // directories; an existing file is found whatever the letter case of its name.
  // REQUIRES: kind is the kind the caller's operation names; multiNode decides its effect.
  // Once its lock is held, the file opened is still the one under the name (a file renamed
  // over it meanwhile is opened afresh), so no node writes into a replaced file.
  // A link at the name is followed only when its owner is this process's user, root or the
  // owner of the directory it sits in: another user's link is refused (DoorError 70, a
  // refusal whose detail names the file), whatever it points to.
  // Throws DoorError 53 (missing), 76 (missing directory), 64 (bad name), 70 (lock refused
  // or no permission), 58 (kCreateNew of an existing file).
  virtual std::unique_ptr<File> Open(const std::string& name, OpenMode mode, OpenKind kind,
                                     bool multiNode) = 0;
  // From now on, an open whose lock another node holds
  // waits for it up to `seconds` and takes it the moment it is let go; error 70 only once
  // they are over. Only an open that holds no other lock of this file system yet waits (the
  // others fail at once), so two nodes that each hold what the other waits for never wait
  // each other out. 0 fails at once. Returns what was left of the wait set before, to be set
  // again. A platform without blocking locks may keep this default: the door's retry
  // pauses cover it.
  virtual double SetLockWait(double seconds) {
    (void)seconds;
    return 0;
  }
  // Whether the name leads to a file; through another user's link it leads nowhere.
  virtual bool Exists(const std::string& name) = 0;
  virtual void Remove(const std::string& name) = 0;
  // Replaces a file of the target name in one step. The file renamed takes the permission
  // bits of the file it replaces, and its owner where this process may give it away.
  virtual void Rename(const std::string& from, const std::string& to) = 0;
  // The names of the files of the door directory.
  virtual std::vector<std::string> List() = 0;
  // The path the name stands for: separators turned to "/", an existing spelling found
  // whatever its case, relative names taken in the door directory.
  virtual std::string Resolve(const std::string& name) = 0;
};

// Splits text into lines at CR LF, LF or a lone CR; a final line without an end counts.
// A trailing Ctrl-Z (end-of-file mark) is dropped.
std::vector<std::string> SplitLines(std::string_view text);

}  // namespace pr
