#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/errors.h"
#include "platform/failure_cause.h"
#include "platform/file_steps.h"
#include "platform/files.h"
#include "platform/posix.h"

namespace pr {

namespace {

constexpr int kErrDiskFull = 61;

// A failure the door finds itself, its cause told as the system would have told err.
DoorError StepError(int number, const std::string& detail, int err, const FileStep& step,
                    const std::string& path) {
  return DoorError(number, detail, FailureCause(PlainCause(err), step.doing, path));
}

// A failure of step on path that the system reported as err.
DoorError StepError(int number, int err, const FileStep& step, const std::string& path) {
  return StepError(number, std::string(step.verb) + " " + path + ": " + std::strerror(err), err,
                   step, path);
}

bool SameIgnoringCase(const std::string& a, const std::string& b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; };
           return lower(x) == lower(y);
         });
}

bool IsDirectory(const std::string& path) {
  struct stat st {};
  return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

std::string ParentOf(const std::string& path) {
  const size_t slash = path.find_last_of('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

// The number of a failed operation on a name: a missing file is 53, but a missing (or
// non-directory) directory on the way is 76.
[[noreturn]] void ThrowForErrno(int err, const FileStep& step, const std::string& path) {
  switch (err) {
    case ENOENT:
      if (IsDirectory(ParentOf(path))) throw StepError(kErrFileNotFound, err, step, path);
      // What is missing is a directory on the way, not the file.
      throw StepError(kErrPathNotFound,
                      std::string(step.verb) + " " + path + ": " + std::strerror(err), ENOTDIR,
                      step, path);
    case ENOTDIR: throw StepError(kErrPathNotFound, err, step, path);
    case EACCES:
    case EPERM:
    case EROFS:
    case ETXTBSY: throw StepError(kErrPermission, err, step, path);
    case ENAMETOOLONG:
    case EINVAL:
    case ELOOP: throw StepError(kErrBadFileName, err, step, path);
    case EBADF: throw StepError(kErrBadFileNumber, err, step, path);
    case ENOSPC:
    case EDQUOT:
    case EFBIG: throw StepError(kErrDiskFull, err, step, path);
    default: throw StepError(kErrDeviceIo, err, step, path);
  }
}

// Links followed one after another before the open gives up as the system would.
constexpr int kMostLinkHops = 40;

bool SameEntry(const struct stat& a, const struct stat& b) {
  return a.st_dev == b.st_dev && a.st_ino == b.st_ino && a.st_uid == b.st_uid &&
         a.st_ctim.tv_sec == b.st_ctim.tv_sec && a.st_ctim.tv_nsec == b.st_ctim.tv_nsec;
}

// Whether an entry owned by uid at path is one the door may go by: this process's user,
// root, or the owner of the directory it sits in, none of whom needs a link to change the
// files there. Anyone else's link, in a directory others may write, is a way to make the
// door write where its planter cannot.
bool TrustedOwner(uid_t uid, const std::string& path) {
  if (uid == geteuid() || uid == 0) return true;
  struct stat dir {};
  return stat(ParentOf(path).c_str(), &dir) == 0 && dir.st_uid == uid;
}

// A link at a name: where it leads (relative targets taken from the link's directory), and
// whether the door may follow it (TrustedOwner).
struct LinkAt {
  std::string target;
  uid_t owner;
  bool trusted;
};

// The link at path; nullopt when path is no link. Its target is path itself when the link
// was replaced while it was read (the caller looks again).
std::optional<LinkAt> ReadLinkAt(const std::string& path) {
  struct stat link {};
  if (lstat(path.c_str(), &link) != 0 || !S_ISLNK(link.st_mode)) return std::nullopt;
  const bool trusted = TrustedOwner(link.st_uid, path);
  std::string target(static_cast<size_t>(link.st_size) + 1, '\0');
  const ssize_t n = readlink(path.c_str(), target.data(), target.size());
  struct stat again {};
  // A link never changes: the same entry after the read is the link judged above.
  if (n < 0 || static_cast<size_t>(n) >= target.size() || lstat(path.c_str(), &again) != 0 ||
      !SameEntry(link, again))
    return LinkAt{path, link.st_uid, trusted};
  target.resize(static_cast<size_t>(n));
  if (!target.empty() && target[0] != '/') target = ParentOf(path) + "/" + target;
  return LinkAt{target, link.st_uid, trusted};
}

[[noreturn]] void RefuseLink(const std::string& path, uid_t owner) {
  const std::string link = "a link owned by another user (uid " + std::to_string(owner) + ")";
  throw DoorError::Refusal(kErrPermission, "open " + path + ": " + link + ", not followed",
                           FailureCause(link + " is there, not followed", "opening", path));
}

// open() of path, a link at its last component followed only when trusted, link after link,
// so that no other user's link is ever passed through, not even one swapped in between the
// look and the open. -1 with errno as open() leaves it.
int OpenWithoutOthersLinks(std::string path, int flags) {
  for (int hops = 0;; ++hops) {
    int fd;
    do fd = open(path.c_str(), flags | O_NOFOLLOW, 0666);
    while (fd < 0 && errno == EINTR);
    // A link refuses the open with ELOOP; one made to be created through, in a shared
    // directory with the sticky bit, with EACCES.
    const int err = errno;
    if (fd >= 0 || (err != ELOOP && err != EACCES) || hops == kMostLinkHops) return fd;
    const std::optional<LinkAt> link = ReadLinkAt(path);
    if (!link) {
      errno = err;
      return -1;
    }
    if (!link->trusted) RefuseLink(path, link->owner);
    path = link->target;
  }
}

// The status of the file path leads to through trusted links; false when there is none, or
// when another user's link is on the way (the door never goes through it).
bool StatWithoutOthersLinks(std::string path, struct stat& st) {
  for (int hops = 0; hops <= kMostLinkHops; ++hops) {
    if (lstat(path.c_str(), &st) != 0) return false;
    if (!S_ISLNK(st.st_mode)) return true;
    const std::optional<LinkAt> link = ReadLinkAt(path);
    if (!link) continue;
    if (!link->trusted) return false;
    path = link->target;
  }
  return false;
}

// Advisory locks of open file descriptions (OFD locks) stand for the sharing modes: like
// whole-file locks they belong to one open of the file, but they cover byte ranges and can
// be waited for. A shared open locks the records' range for reading, an exclusive one
// everything; the one byte past that range is the append turn, which shared opens leave
// free and an exclusive open covers.
constexpr off_t kAppendTurnAt = off_t{1} << 40;

struct flock LockRange(short type, off_t start, off_t length) {
  struct flock range {};
  range.l_type = type;
  range.l_whence = SEEK_SET;
  range.l_start = start;
  range.l_len = length;  // 0: to the end of any file
  return range;
}

struct flock RangeOf(OpenKind kind) {
  return kind == OpenKind::kShared ? LockRange(F_RDLCK, 0, kAppendTurnAt)
                                   : LockRange(F_WRLCK, 0, 0);
}

double MonotonicSeconds() {
  struct timespec now {};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}

// Ends a lock wait at its deadline: a one-shot timer whose signal interrupts the wait. The
// handler does nothing and is installed without SA_RESTART, so the wait returns EINTR.
class LockDeadline {
 public:
  LockDeadline() {
    static const bool installed = [] {
      struct sigaction action {};
      action.sa_handler = [](int) {};
      sigemptyset(&action.sa_mask);
      return sigaction(SIGALRM, &action, nullptr) == 0;
    }();
    struct sigevent event {};
    event.sigev_notify = SIGEV_SIGNAL;
    event.sigev_signo = SIGALRM;
    ok_ = installed && timer_create(CLOCK_MONOTONIC, &event, &timer_) == 0;
  }
  ~LockDeadline() {
    if (ok_) timer_delete(timer_);
  }
  LockDeadline(const LockDeadline&) = delete;
  LockDeadline& operator=(const LockDeadline&) = delete;
  bool Ok() const { return ok_; }
  void Arm(double seconds) {
    struct itimerspec when {};
    seconds = std::max(seconds, 1e-6);  // a zero value would disarm it
    when.it_value.tv_sec = static_cast<time_t>(seconds);
    when.it_value.tv_nsec =
        static_cast<long>((seconds - static_cast<double>(when.it_value.tv_sec)) * 1e9);
    timer_settime(timer_, 0, &when, nullptr);
  }
  void Disarm() {
    const struct itimerspec never {};
    timer_settime(timer_, 0, &never, nullptr);
  }

 private:
  timer_t timer_{};
  bool ok_ = false;
};

// The lock waits of one file system: how long an open may wait, and how many of its files
// hold a lock (an open waits only while none does).
struct LockWaits {
  double waitUntil = 0;  // on MonotonicSeconds; 0: no waiting
  int held = 0;
};

// Takes the lock of the range: at once, or when `wait`, as soon as the other holder lets go
// and at the latest by the deadline. 0 when taken, else errno (EAGAIN when held meanwhile).
int TakeLock(int fd, struct flock range, bool wait, double waitUntil) {
  for (;;) {
    range.l_pid = 0;
    if (fcntl(fd, F_OFD_SETLK, &range) == 0) return 0;
    if (errno == EINTR) continue;
    if (errno != EAGAIN && errno != EACCES) return errno;
    if (!wait || MonotonicSeconds() >= waitUntil) return EAGAIN;
    static LockDeadline deadline;
    if (!deadline.Ok()) return EAGAIN;
    deadline.Arm(waitUntil - MonotonicSeconds());
    range.l_pid = 0;
    const int got = fcntl(fd, F_OFD_SETLKW, &range);
    const int err = errno;
    deadline.Disarm();  // no signal reaches a later call
    if (got == 0) return 0;
    if (err != EINTR) return err;
    // Another signal, or the deadline: looked at again at the top.
  }
}

// A refused lock: another node holds the file.
DoorError HeldError(const FileStep& step, const std::string& path) {
  return StepError(kErrPermission, std::string(step.verb) + " " + path + ": held by another node",
                   EWOULDBLOCK, step, path);
}

// A file system without locks: every open behaves as plain.
bool NoLocksHere(int err) { return err == ENOLCK || err == EOPNOTSUPP || err == EINVAL; }

// Reads up to this size take no look at the file's size first.
constexpr size_t kReadWithoutSize = size_t{1} << 20;

class PosixFile : public File {
 public:
  PosixFile(int fd, std::string path, bool append) : fd_(fd), path_(std::move(path)), append_(append) {}
  ~PosixFile() override {
    close(fd_);
    if (waits_) --waits_->held;
  }
  int Descriptor() const { return fd_; }
  bool readOnly = false;  // the descriptor cannot write, nor take a write lock
  // The file holds its open's lock from now on, counted among the file system's.
  void HoldsLock(std::shared_ptr<LockWaits> waits) {
    waits_ = std::move(waits);
    ++waits_->held;
  }
  PosixFile(const PosixFile&) = delete;
  PosixFile& operator=(const PosixFile&) = delete;

  int64_t Size() override {
    struct stat st {};
    if (fstat(fd_, &st) != 0) Fail(kSizeStep);
    return st.st_size;
  }

  std::string ReadAt(int64_t offset, size_t n) override {
    if (offset < 0) throw Negative("negative offset in ", "an offset", kReadStep);
    if (n == 0) return {};
    // What the file holds now bounds a large buffer, whatever length a damaged record
    // claims; a small one is read as it is, the end of the file cutting it short.
    if (n > kReadWithoutSize) {
      const int64_t size = Size();
      if (offset >= size) return {};
      n = static_cast<size_t>(std::min<int64_t>(static_cast<int64_t>(n), size - offset));
    }
    std::string bytes(n, '\0');
    size_t got = 0;
    while (got < n) {
      ssize_t r = pread(fd_, bytes.data() + got, n - got, offset + static_cast<int64_t>(got));
      if (r < 0 && errno == EINTR) continue;
      if (r < 0) Fail(kReadStep);
      if (r == 0) break;
      got += static_cast<size_t>(r);
    }
    bytes.resize(got);
    return bytes;
  }

  std::string ReadAll() override {
    std::string bytes;
    char chunk[65536];
    int64_t offset = 0;
    for (;;) {
      ssize_t r = pread(fd_, chunk, sizeof chunk, offset);
      if (r < 0 && errno == EINTR) continue;
      if (r < 0) Fail(kReadStep);
      if (r == 0) return bytes;
      bytes.append(chunk, static_cast<size_t>(r));
      offset += r;
    }
  }

  void WriteAt(int64_t offset, std::string_view bytes) override {
    if (offset < 0) throw Negative("negative offset in ", "an offset", kWriteStep);
    while (!bytes.empty()) {
      ssize_t w = pwrite(fd_, bytes.data(), bytes.size(), offset);
      if (w < 0 && errno == EINTR) continue;
      if (w < 0) Fail(kWriteStep);
      bytes.remove_prefix(static_cast<size_t>(w));
      offset += w;
    }
  }

  void Append(std::string_view bytes) override {
    if (!append_ && lseek(fd_, 0, SEEK_END) < 0) Fail(kSeekStep);
    while (!bytes.empty()) {
      ssize_t w = write(fd_, bytes.data(), bytes.size());
      if (w < 0 && errno == EINTR) continue;
      if (w < 0) Fail(kWriteStep);
      bytes.remove_prefix(static_cast<size_t>(w));
    }
  }

  void LockAppends() override {
    if (!waits_) return;  // no other node to take turns with
    const int err = TakeLock(fd_, LockRange(F_WRLCK, kAppendTurnAt, 1), waits_->waitUntil > 0,
                             waits_->waitUntil);
    if (err == EAGAIN) throw HeldError(kLockStep, path_);
    if (err != 0 && !NoLocksHere(err)) ThrowForErrno(err, kLockStep, path_);
  }

  FileId Id() override {
    struct stat st {};
    if (fstat(fd_, &st) != 0) Fail(kStatusStep);
    return {static_cast<uint64_t>(st.st_dev), static_cast<uint64_t>(st.st_ino)};
  }

  void Truncate(int64_t size) override {
    if (size < 0) throw Negative("negative size for ", "a size", kTruncateStep);
    while (ftruncate(fd_, size) != 0)
      if (errno != EINTR) Fail(kTruncateStep);
  }

  void Sync() override {
    while (fsync(fd_) != 0)
      if (errno != EINTR) Fail(kSyncStep);
  }

 private:
  [[noreturn]] void Fail(const FileStep& step) {
    const int err = errno;
    // A file size limit is a full disk for the file that meets it.
    throw StepError(err == ENOSPC || err == EDQUOT || err == EFBIG ? kErrDiskFull
                    : err == EBADF                                 ? kErrBadFileNumber
                                                                   : kErrDeviceIo,
                    err, step, path_);
  }

  // An offset or size below zero: the door's own fault, not the file's.
  DoorError Negative(const char* detail, const char* what, const FileStep& step) const {
    return DoorError(kErrIllegalCall, detail + path_,
                     FailureCause(std::string("the door asked for ") + what + " below zero",
                                  step.doing, path_));
  }

  int fd_;
  std::string path_;
  bool append_;
  std::shared_ptr<LockWaits> waits_;  // set while the file holds a lock
};

class PosixFileSystem : public FileSystem {
 public:
  explicit PosixFileSystem(const std::filesystem::path& root)
      : root_(root.empty() ? std::filesystem::path(".") : root) {}

  std::unique_ptr<File> Open(const std::string& name, OpenMode mode, OpenKind kind,
                             bool multiNode) override {
    const std::string path = Resolve(name);
    if (mode == OpenMode::kScratch) return CreateScratch(path, kind, multiNode);
    // An exclusive lock is a write lock, which only a descriptor open for writing can take.
    const bool writeLock = multiNode && kind != OpenKind::kShared && kind != OpenKind::kPlain;
    for (;;) {
      auto file = OpenOnce(path, mode, writeLock);
      if (multiNode) Lock(*file, kind, path);
      // Another node may have renamed a new file over the name while this one waited.
      if (!multiNode || kind == OpenKind::kPlain || StillNamed(*file, path)) {
        if (mode == OpenMode::kWrite) file->Truncate(0);
        return file;
      }
      if (mode == OpenMode::kCreateNew)
        throw StepError(kErrFileExists, "create " + path + ": replaced", EEXIST, kCreateStep, path);
    }
  }

  double SetLockWait(double seconds) override {
    const double now = MonotonicSeconds();
    const double left = waits_->waitUntil > now ? waits_->waitUntil - now : 0;
    waits_->waitUntil = seconds > 0 ? now + seconds : 0;
    return left;
  }

  bool Exists(const std::string& name) override {
    if (!ValidName(name)) return false;
    struct stat st {};
    return StatWithoutOthersLinks(Resolve(name), st) && !S_ISDIR(st.st_mode);
  }

  void Remove(const std::string& name) override {
    const std::string path = Resolve(name);
    if (unlink(path.c_str()) != 0) ThrowForErrno(errno, kRemoveStep, path);
  }

  void Rename(const std::string& from, const std::string& to) override {
    const std::string source = Resolve(from);
    const std::string target = Resolve(to);
    TakeModeAndOwner(source, target);
    if (rename(source.c_str(), target.c_str()) == 0) return;
    const int err = errno;
    struct stat st {};
    // A missing target directory must not read as a missing source file.
    if (err == ENOENT && lstat(source.c_str(), &st) == 0) ThrowForErrno(ENOTDIR, kRenameToStep, target);
    ThrowForErrno(err, kRenameStep, source);
  }

  std::string Resolve(const std::string& name) override {
    if (!ValidName(name))
      throw DoorError(kErrBadFileName, "bad file name \"" + name + "\"",
                      name.empty() ? "a file name is empty" : "a file name holds a NUL character");
    std::string given = name;
    std::replace(given.begin(), given.end(), '\\', '/');
    std::vector<std::string> parts;
    for (size_t start = 0; start <= given.size();) {
      size_t slash = given.find('/', start);
      if (slash == std::string::npos) slash = given.size();
      if (slash > start) parts.push_back(given.substr(start, slash - start));
      start = slash + 1;
    }
    std::string path = given[0] == '/' ? "" : root_.string();
    if (path.empty() && parts.empty()) return "/";
    bool found = true;  // while every component so far exists, later ones are looked up
    for (const std::string& part : parts) {
      std::string spelling = part;
      if (found && part != "." && part != "..") {
        auto existing = FindSpelling(path.empty() ? "/" : path, part);
        if (existing) spelling = *existing;
        else found = false;
      }
      path += "/" + spelling;
    }
    return path;
  }

  std::vector<std::string> List() override {
    std::vector<std::string> names;
    DIR* d = opendir(root_.c_str());
    if (!d) ThrowForErrno(errno, kListStep, root_.string());
    while (dirent* entry = readdir(d)) {
      const std::string entryName = entry->d_name;
      if (entryName != "." && entryName != "..") names.push_back(entryName);
    }
    closedir(d);
    return names;
  }

 private:
  static std::unique_ptr<PosixFile> OpenOnce(const std::string& path, OpenMode mode,
                                             bool writeLock) {
    int flags = O_CLOEXEC;
    switch (mode) {
      case OpenMode::kRead:
        // Read only, also when open for writing for the lock's sake.
        flags |= writeLock ? O_RDWR : O_RDONLY;
        break;
      case OpenMode::kReadWrite:
        flags |= O_RDWR | O_CREAT;
        break;
      case OpenMode::kAppend:
        flags |= O_RDWR | O_CREAT | O_APPEND;
        break;
      // Truncated only once the lock is held, so that a refused open leaves the file whole.
      case OpenMode::kWrite:
        flags |= O_RDWR | O_CREAT;
        break;
      case OpenMode::kCreateNew:
      case OpenMode::kScratch:
        flags |= O_RDWR | O_CREAT | O_EXCL;
        break;
    }
    int fd = OpenWithoutOthersLinks(path, flags);
    // A file this user may only read is locked as far as a read-only descriptor allows.
    if (fd < 0 && mode == OpenMode::kRead && writeLock && (errno == EACCES || errno == EROFS))
      fd = OpenWithoutOthersLinks(path, (flags & ~O_RDWR) | O_RDONLY);
    if (fd < 0 && errno == EEXIST)
      throw StepError(kErrFileExists, "create " + path + ": exists", EEXIST, kCreateStep, path);
    if (fd < 0) ThrowForErrno(errno, kOpenStep, path);
    struct stat st {};
    if (fstat(fd, &st) == 0 && S_ISDIR(st.st_mode)) {
      close(fd);
      throw StepError(kErrDeviceIo, "open " + path + ": is a directory", EISDIR, kOpenStep, path);
    }
    auto file = std::make_unique<PosixFile>(fd, path, mode == OpenMode::kAppend);
    file->readOnly = (fcntl(fd, F_GETFL) & O_ACCMODE) == O_RDONLY;
    return file;
  }

  // A scratch file is never opened through its name: what is there goes first, unless
  // another node holds it, which makes it that node's scratch file in the making. Locked
  // from its creation on, it is this node's only while it is still the file under the name:
  // between the creation and the lock another node may have taken it for a stale one.
  std::unique_ptr<PosixFile> CreateScratch(const std::string& path, OpenKind kind, bool multiNode) {
    for (;;) {
      int fd;
      do fd = open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
      while (fd < 0 && errno == EINTR);
      if (fd >= 0) {
        auto file = std::make_unique<PosixFile>(fd, path, false);
        if (!multiNode) return file;
        Lock(*file, kind, path);
        if (IsEntry(fd, path)) return file;
        continue;
      }
      if (errno != EEXIST) ThrowForErrno(errno, kCreateStep, path);
      RemoveStale(path, multiNode);
    }
  }

  // Removes what is at path unless another node holds it (DoorError 70). Removed under its
  // lock, once it is known to be the entry at the name: no node ever removes a scratch file
  // that another node has made and locked.
  static void RemoveStale(const std::string& path, bool multiNode) {
    int fd = -1;
    if (multiNode) {
      // Open for writing, for the write lock below; read only when this user may not write it.
      do fd = open(path.c_str(), O_RDWR | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
      while (fd < 0 && errno == EINTR);
      if (fd < 0 && (errno == EACCES || errno == EROFS)) {
        do fd = open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        while (fd < 0 && errno == EINTR);
      }
      if (fd < 0) {
        const int err = errno;
        // Gone meanwhile, or replaced: what is there now may be another node's, made since.
        // Only a link is removed without its lock: no node makes one.
        struct stat st {};
        const bool link = lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode);
        if (err == ENOENT || (err == ELOOP && !link)) return;
        if (!link) ThrowForErrno(err, kOpenStep, path);
      }
    }
    if (fd >= 0) {
      // The write lock: one node at a time looks at a stale file and removes it (a read-only
      // descriptor takes a read lock, the most it can).
      const bool writable = (fcntl(fd, F_GETFL) & O_ACCMODE) == O_RDWR;
      const bool held =
          TakeLock(fd, LockRange(writable ? F_WRLCK : F_RDLCK, 0, 0), false, 0) == EAGAIN;
      const bool entry = IsEntry(fd, path);
      if (!entry || held) {
        close(fd);
        if (held && entry) throw HeldError(kCreateStep, path);
        return;  // replaced meanwhile: the creation is tried again
      }
    }
    // unlink() removes a link itself, never what it points to.
    const int removed = unlink(path.c_str());
    const int err = errno;
    if (fd >= 0) close(fd);
    if (removed != 0 && err != ENOENT) ThrowForErrno(err, kRemoveStep, path);
  }

  // Whether the open file is the directory entry at path itself (not through a link).
  static bool IsEntry(int fd, const std::string& path) {
    struct stat open {}, named {};
    return fstat(fd, &open) == 0 && lstat(path.c_str(), &named) == 0 &&
           open.st_dev == named.st_dev && open.st_ino == named.st_ino;
  }

  // The file that replaces another keeps what the sysop set on it: its permission bits, and
  // its owner where this process may give the new file away (whoever owned the old file
  // could change it at will: the new one gives him nothing more). Never through a link.
  static void TakeModeAndOwner(const std::string& source, const std::string& target) {
    struct stat old {};
    if (lstat(target.c_str(), &old) != 0 || !S_ISREG(old.st_mode)) return;
    const int fd = open(source.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return;  // the rename tells what is wrong with the source
    struct stat now {};
    if (fstat(fd, &now) == 0 && S_ISREG(now.st_mode)) {
      // Only root gives a file away; a member of the old group may at least give it that.
      if ((now.st_uid != old.st_uid || now.st_gid != old.st_gid) &&
          fchown(fd, old.st_uid, old.st_gid) != 0)
        (void)!fchown(fd, static_cast<uid_t>(-1), old.st_gid);
      (void)!fchmod(fd, old.st_mode & 0777);  // after the owner, which may clear bits
    }
    close(fd);
  }

  static bool StillNamed(PosixFile& file, const std::string& path) {
    struct stat st {};
    if (stat(path.c_str(), &st) != 0) return false;
    return file.Id() == FileId{static_cast<uint64_t>(st.st_dev), static_cast<uint64_t>(st.st_ino)};
  }

  static bool ValidName(const std::string& name) {
    return !name.empty() && name.find('\0') == std::string::npos;
  }

  // The directory entry that is the name whatever its letter case; the exact spelling first.
  static std::optional<std::string> FindSpelling(const std::string& dir, const std::string& name) {
    struct stat st {};
    const std::string exact = (dir == "/" ? "" : dir) + "/" + name;
    if (lstat(exact.c_str(), &st) == 0) return name;
    DIR* d = opendir(dir.c_str());
    if (!d) return std::nullopt;
    std::optional<std::string> best;
    while (dirent* entry = readdir(d)) {
      std::string candidate = entry->d_name;
      if (SameIgnoringCase(candidate, name) && (!best || candidate < *best)) best = candidate;
    }
    closedir(d);
    return best;
  }

  // The lock of the open's kind (OFD locks, see LockRange). Waited for while a wait is set
  // and no other file of this file system holds a lock: a node that holds one file and waits
  // for another fails and starts its operation again instead.
  void Lock(PosixFile& file, OpenKind kind, const std::string& path) {
    if (kind == OpenKind::kPlain) return;
    const bool wait = waits_->waitUntil > 0 && waits_->held == 0;
    struct flock range = RangeOf(kind);
    if (file.readOnly && range.l_type == F_WRLCK) range.l_type = F_RDLCK;
    const int err = TakeLock(file.Descriptor(), range, wait, waits_->waitUntil);
    if (err == EAGAIN) throw HeldError(kOpenStep, path);
    if (err == 0)
      file.HoldsLock(waits_);
    else if (!NoLocksHere(err))
      ThrowForErrno(err, kLockStep, path);
  }

  std::filesystem::path root_;
  std::shared_ptr<LockWaits> waits_ = std::make_shared<LockWaits>();
};

}  // namespace

std::unique_ptr<FileSystem> MakePosixFileSystem(const std::filesystem::path& root) {
  return std::make_unique<PosixFileSystem>(root);
}

}  // namespace pr
