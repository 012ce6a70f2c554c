#include <windows.h>

#include <algorithm>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/errors.h"
#include "platform/failure_cause.h"
#include "platform/file_steps.h"
#include "platform/files.h"
#include "platform/win32.h"
#include "platform/win32_failure_cause.h"
#include "platform/win32_text.h"

namespace pr {

namespace {

constexpr int kErrDiskFull = 61;
constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
// The rename class of Windows 10 that takes flags; mingw-w64 declares it only for a target
// version its _WIN32_WINNT cannot name.
constexpr auto kFileRenameInfoEx = static_cast<FILE_INFO_BY_HANDLE_CLASS>(22);
// The most one ReadFile or WriteFile moves.
constexpr DWORD kLargestTransfer = 1u << 30;

// A failure the door finds itself, its cause told as the system would have told err.
DoorError StepError(int number, const std::string& detail, DWORD err, const FileStep& step,
                    const std::string& path) {
  return DoorError(number, detail, FailureCause(Win32Cause(err), step.doing, path));
}

// A failure of step on path that the system reported as err.
DoorError StepError(int number, DWORD err, const FileStep& step, const std::string& path) {
  return StepError(number, std::string(step.verb) + " " + path + ": " + Win32Message(err), err,
                   step, path);
}

DWORD Attributes(const std::string& path) { return GetFileAttributesW(WideText(path).c_str()); }

bool IsDirectory(const std::string& path) {
  const DWORD attributes = Attributes(path);
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

std::string ParentOf(const std::string& path) {
  const size_t slash = path.find_last_of('/');
  if (slash == std::string::npos) return ".";
  // The root of a drive ("C:/") or of the current one ("/").
  if (slash == 0 || (slash == 2 && path[1] == ':')) return path.substr(0, slash + 1);
  return path.substr(0, slash);
}

// The number of a failed operation on a name, as on POSIX: a missing file is 53, but a
// missing directory on the way is 76; another node's open that shares too little is 70.
// Whether a component of path is longer than any disk of Windows holds.
bool HasOverlongPart(const std::string& path) {
  constexpr size_t kLongestPart = 255;
  size_t start = 0;
  for (size_t slash; (slash = path.find('/', start)) != std::string::npos; start = slash + 1)
    if (WideText(path.substr(start, slash - start)).size() > kLongestPart) return true;
  return WideText(path.substr(start)).size() > kLongestPart;
}

[[noreturn]] void ThrowForError(DWORD err, const FileStep& step, const std::string& path) {
  // Some file systems report a name too long for them as one they cannot find.
  if ((err == ERROR_FILE_NOT_FOUND || err == ERROR_PATH_NOT_FOUND) && HasOverlongPart(path))
    err = ERROR_FILENAME_EXCED_RANGE;
  switch (err) {
    case ERROR_FILE_NOT_FOUND:
      if (IsDirectory(ParentOf(path))) throw StepError(kErrFileNotFound, err, step, path);
      // What is missing is a directory on the way, not the file.
      throw StepError(kErrPathNotFound, std::string(step.verb) + " " + path + ": " + Win32Message(err),
                      ERROR_PATH_NOT_FOUND, step, path);
    case ERROR_PATH_NOT_FOUND:
    case ERROR_DIRECTORY: throw StepError(kErrPathNotFound, err, step, path);
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION:
      throw StepError(kErrPermission, std::string(step.verb) + " " + path + ": held by another node",
                      err, step, path);
    case ERROR_ACCESS_DENIED:
      // Windows refuses to open a directory as a file as it refuses a file it may not open.
      if (IsDirectory(path))
        throw StepError(kErrDeviceIo, std::string(step.verb) + " " + path + ": is a directory",
                        ERROR_DIRECTORY_NOT_SUPPORTED, step, path);
      throw StepError(kErrPermission, err, step, path);
    case ERROR_WRITE_PROTECT: throw StepError(kErrPermission, err, step, path);
    case ERROR_FILENAME_EXCED_RANGE:
    case ERROR_INVALID_NAME:
    case ERROR_BAD_PATHNAME:
    case ERROR_CANT_RESOLVE_FILENAME: throw StepError(kErrBadFileName, err, step, path);
    case ERROR_INVALID_HANDLE: throw StepError(kErrBadFileNumber, err, step, path);
    case ERROR_FILE_EXISTS:
    case ERROR_ALREADY_EXISTS: throw StepError(kErrFileExists, err, step, path);
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
    case ERROR_DISK_QUOTA_EXCEEDED:
    case ERROR_FILE_TOO_LARGE: throw StepError(kErrDiskFull, err, step, path);
    default: throw StepError(kErrDeviceIo, err, step, path);
  }
}

OVERLAPPED At(int64_t offset) {
  OVERLAPPED at{};
  at.Offset = static_cast<DWORD>(static_cast<uint64_t>(offset));
  at.OffsetHigh = static_cast<DWORD>(static_cast<uint64_t>(offset) >> 32);
  return at;
}

class Win32File : public File {
 public:
  Win32File(HANDLE handle, std::string path) : handle_(handle), path_(std::move(path)) {}
  ~Win32File() override { CloseHandle(handle_); }
  Win32File(const Win32File&) = delete;
  Win32File& operator=(const Win32File&) = delete;

  int64_t Size() override {
    LARGE_INTEGER size{};
    if (!GetFileSizeEx(handle_, &size)) Fail(kSizeStep);
    return size.QuadPart;
  }

  std::string ReadAt(int64_t offset, size_t n) override {
    if (offset < 0) throw Negative("negative offset in ", "an offset", kReadStep);
    const int64_t size = Size();
    if (offset >= size || n == 0) return {};
    // What the file holds now bounds the buffer, whatever length a damaged record claims.
    n = static_cast<size_t>(std::min<int64_t>(static_cast<int64_t>(n), size - offset));
    std::string bytes(n, '\0');
    size_t got = 0;
    while (got < n) {
      const DWORD r = Read(offset + static_cast<int64_t>(got), bytes.data() + got, n - got);
      if (r == 0) break;
      got += r;
    }
    bytes.resize(got);
    return bytes;
  }

  std::string ReadAll() override {
    std::string bytes;
    char chunk[65536];
    for (;;) {
      const DWORD r = Read(static_cast<int64_t>(bytes.size()), chunk, sizeof chunk);
      if (r == 0) return bytes;
      bytes.append(chunk, r);
    }
  }

  void WriteAt(int64_t offset, std::string_view bytes) override {
    if (offset < 0) throw Negative("negative offset in ", "an offset", kWriteStep);
    while (!bytes.empty()) {
      OVERLAPPED at = At(offset);
      const DWORD w = Write(bytes, at);
      bytes.remove_prefix(w);
      offset += w;
    }
  }

  // Each write goes to the end as the file is then, whatever another node appended
  // meanwhile: an offset of all ones asks Windows for that.
  void Append(std::string_view bytes) override {
    while (!bytes.empty()) {
      OVERLAPPED atEnd{};
      atEnd.Offset = atEnd.OffsetHigh = 0xFFFFFFFF;
      bytes.remove_prefix(Write(bytes, atEnd));
    }
  }

  void Truncate(int64_t size) override {
    if (size < 0) throw Negative("negative size for ", "a size", kTruncateStep);
    FILE_END_OF_FILE_INFO end{};
    end.EndOfFile.QuadPart = size;
    if (!SetFileInformationByHandle(handle_, FileEndOfFileInfo, &end, sizeof end))
      Fail(kTruncateStep);
  }

  void Sync() override {
    if (!FlushFileBuffers(handle_)) Fail(kSyncStep);
  }

  // The volume and the file's number on it, as NTFS keeps them (the low half of the 128-bit
  // number of ReFS). An open file never leaves its volume, so the volume is asked once: wine
  // loses it for a handle whose file was renamed.
  FileId Id() override {
    FILE_ID_INFO info{};
    if (!GetFileInformationByHandleEx(handle_, FileIdInfo, &info, sizeof info)) Fail(kStatusStep);
    if (!volume_) volume_ = info.VolumeSerialNumber;
    uint64_t number = 0;
    std::copy_n(info.FileId.Identifier, sizeof number, reinterpret_cast<unsigned char*>(&number));
    return {*volume_, number};
  }

 private:
  // Bytes read at offset into buffer; 0 at the end of the file.
  DWORD Read(int64_t offset, char* buffer, size_t n) {
    OVERLAPPED at = At(offset);
    DWORD r = 0;
    if (ReadFile(handle_, buffer, static_cast<DWORD>(std::min<size_t>(n, kLargestTransfer)), &r,
                 &at))
      return r;
    if (GetLastError() == ERROR_HANDLE_EOF) return 0;
    Fail(kReadStep);
  }

  DWORD Write(std::string_view bytes, OVERLAPPED& at) {
    DWORD w = 0;
    const DWORD n = static_cast<DWORD>(std::min<size_t>(bytes.size(), kLargestTransfer));
    if (!WriteFile(handle_, bytes.data(), n, &w, &at)) Fail(kWriteStep);
    if (w == 0) {
      SetLastError(ERROR_DISK_FULL);  // nothing written and no error: no room left
      Fail(kWriteStep);
    }
    return w;
  }

  [[noreturn]] void Fail(const FileStep& step) {
    const DWORD err = GetLastError();
    switch (err) {
      case ERROR_DISK_FULL:
      case ERROR_HANDLE_DISK_FULL:
      case ERROR_DISK_QUOTA_EXCEEDED:
      case ERROR_FILE_TOO_LARGE: throw StepError(kErrDiskFull, err, step, path_);
      case ERROR_INVALID_HANDLE: throw StepError(kErrBadFileNumber, err, step, path_);
      // Bytes another node holds locked: a sharing conflict, as a refused open is.
      case ERROR_LOCK_VIOLATION: throw StepError(kErrPermission, err, step, path_);
      default: throw StepError(kErrDeviceIo, err, step, path_);
    }
  }

  // An offset or size below zero: the door's own fault, not the file's.
  DoorError Negative(const char* detail, const char* what, const FileStep& step) const {
    return DoorError(kErrIllegalCall, detail + path_,
                     FailureCause(std::string("the door asked for ") + what + " below zero",
                                  step.doing, path_));
  }

  HANDLE handle_;
  std::string path_;
  std::optional<uint64_t> volume_;
};

// What another open of the file may do while this one is open. Windows checks the share
// modes of every open of a file against each other as the open is made, so a refused open is
// refused in one step, with no window in which a file renamed over the name is opened: the
// shared kind lets others read and write, the log lets them read, and the exclusive and
// bulletin kinds let them do nothing. Every kind lets a file be renamed over the name or
// removed, as POSIX does, so that a file replaced whole never waits for its readers.
DWORD ShareFor(OpenKind kind, bool multiNode) {
  if (!multiNode) return kShareAll;
  switch (kind) {
    case OpenKind::kShared:
    case OpenKind::kPlain: return kShareAll;
    case OpenKind::kLog: return FILE_SHARE_READ | FILE_SHARE_DELETE;
    case OpenKind::kExclusive:
    case OpenKind::kBulletin: return FILE_SHARE_DELETE;
  }
  return kShareAll;
}

bool IsAbsolute(const std::string& path) {
  return (!path.empty() && path[0] == '/') || (path.size() >= 2 && path[1] == ':');
}

class Win32FileSystem : public FileSystem {
 public:
  explicit Win32FileSystem(const std::filesystem::path& root)
      : root_(root.empty() ? "." : NarrowText(root.generic_wstring())) {}

  std::unique_ptr<File> Open(const std::string& name, OpenMode mode, OpenKind kind,
                             bool multiNode) override {
    const std::string path = Resolve(name);
    if (mode == OpenMode::kScratch) return CreateScratch(path, kind, multiNode);
    DWORD access = GENERIC_READ | GENERIC_WRITE;
    DWORD disposition = OPEN_ALWAYS;
    switch (mode) {
      case OpenMode::kRead:
        access = GENERIC_READ;
        disposition = OPEN_EXISTING;
        break;
      case OpenMode::kCreateNew: disposition = CREATE_NEW; break;
      default: break;  // kReadWrite, kAppend, kWrite: created when missing
    }
    const HANDLE handle = CreateFileW(WideText(path).c_str(), access, ShareFor(kind, multiNode),
                                      nullptr, disposition, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
      const DWORD err = GetLastError();
      if (err == ERROR_FILE_EXISTS)
        throw StepError(kErrFileExists, "create " + path + ": exists", err, kCreateStep, path);
      ThrowForError(err, kOpenStep, path);
    }
    auto file = std::make_unique<Win32File>(handle, path);
    // Truncated only once the open is granted, so that a refused open leaves the file whole.
    if (mode == OpenMode::kWrite) file->Truncate(0);
    return file;
  }

  bool Exists(const std::string& name) override {
    if (!ValidName(name)) return false;
    const DWORD attributes = Attributes(Resolve(name));
    return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
  }

  void Remove(const std::string& name) override {
    const std::string path = Resolve(name);
    if (!DeleteFileW(WideText(path).c_str())) ThrowForError(GetLastError(), kRemoveStep, path);
  }

  // Replaces the target in one step where Windows can (POSIX semantics, Windows 10 and
  // later on NTFS), even while other opens of it are under way, as the door's month close
  // needs; elsewhere a target that is open is set aside under another name first.
  void Rename(const std::string& from, const std::string& to) override {
    const std::string source = Resolve(from);
    const std::string target = Resolve(to);
    const std::wstring wideSource = WideText(source), wideTarget = WideText(target);
    if (RenameReplacingOpenTarget(wideSource, wideTarget)) return;
    if (MoveFileExW(wideSource.c_str(), wideTarget.c_str(), MOVEFILE_REPLACE_EXISTING)) return;
    DWORD err = GetLastError();
    if (err == ERROR_ACCESS_DENIED && IsOpenTarget(target)) {
      if (ReplaceSettingAside(wideSource, wideTarget)) return;
      err = GetLastError();
    }
    // A missing target directory must not read as a missing source file.
    if ((err == ERROR_PATH_NOT_FOUND || err == ERROR_FILE_NOT_FOUND) &&
        Attributes(source) != INVALID_FILE_ATTRIBUTES)
      ThrowForError(ERROR_PATH_NOT_FOUND, kRenameToStep, target);
    ThrowForError(err, kRenameStep, source);
  }

  // Names are the same whatever their case on Windows; the spelling on the disk is looked up
  // all the same, so that a name reads as the sysop sees it in a listing.
  std::string Resolve(const std::string& name) override {
    if (!ValidName(name))
      throw DoorError(kErrBadFileName, "bad file name \"" + name + "\"",
                      name.empty() ? "a file name is empty" : "a file name holds a NUL character");
    std::string given = name;
    std::replace(given.begin(), given.end(), '\\', '/');
    std::string path;
    size_t start = 0;
    if (given.size() >= 2 && given[1] == ':') {  // a drive
      path = given.substr(0, 2);
      start = 2;
    } else if (given.starts_with("//")) {  // a share: \\server\share\...
      path = "/";
    } else if (!IsAbsolute(given)) {
      path = root_;
    }
    std::vector<std::string> parts;
    for (; start <= given.size();) {
      size_t slash = given.find('/', start);
      if (slash == std::string::npos) slash = given.size();
      if (slash > start) parts.push_back(given.substr(start, slash - start));
      start = slash + 1;
    }
    if (parts.empty()) return path + "/";
    bool found = true;  // while every component so far exists, later ones are looked up
    for (const std::string& part : parts) {
      std::string spelling = part;
      if (found && part != "." && part != ".." && part.find_first_of("*?") == std::string::npos) {
        auto existing = FindSpelling(path + "/" + part);
        if (existing) spelling = *existing;
        else found = false;
      }
      path += "/" + spelling;
    }
    return path;
  }

  std::vector<std::string> List() override {
    std::vector<std::string> names;
    WIN32_FIND_DATAW entry{};
    const HANDLE find = FindFirstFileW(WideText(root_ + "/*").c_str(), &entry);
    if (find == INVALID_HANDLE_VALUE) {
      const DWORD err = GetLastError();
      if (err == ERROR_FILE_NOT_FOUND) return names;  // not even "." there: an empty drive root
      ThrowForError(err, kListStep, root_);
    }
    do {
      const std::string entryName = NarrowText(entry.cFileName);
      if (entryName != "." && entryName != "..") names.push_back(entryName);
    } while (FindNextFileW(find, &entry));
    FindClose(find);
    return names;
  }

 private:
  // A scratch file shares nothing but its renaming and removal while it is written, in
  // multi-node operation: another node that finds it there cannot open it to read, and knows
  // it for one in the making.
  static std::unique_ptr<Win32File> CreateScratch(const std::string& path, OpenKind kind,
                                                  bool multiNode) {
    const DWORD share = multiNode && kind != OpenKind::kPlain ? FILE_SHARE_DELETE : kShareAll;
    for (;;) {
      const HANDLE handle =
          CreateFileW(WideText(path).c_str(), GENERIC_READ | GENERIC_WRITE | DELETE, share, nullptr,
                      CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
      if (handle != INVALID_HANDLE_VALUE) return std::make_unique<Win32File>(handle, path);
      const DWORD err = GetLastError();
      if (err != ERROR_FILE_EXISTS && err != ERROR_ALREADY_EXISTS)
        ThrowForError(err, kCreateStep, path);
      RemoveStale(path, multiNode);
    }
  }

  // Removes what is at path unless another node has it open (DoorError 70): asking to read
  // it as well is refused while a node writes it. A link goes itself, never what it points
  // to; the file goes when the handle that removes it closes.
  static void RemoveStale(const std::string& path, bool multiNode) {
    const DWORD access = DELETE | (multiNode ? GENERIC_READ : 0);
    const HANDLE handle =
        CreateFileW(WideText(path).c_str(), access, kShareAll, nullptr, OPEN_EXISTING,
                    FILE_FLAG_DELETE_ON_CLOSE | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
      const DWORD err = GetLastError();
      if (err == ERROR_FILE_NOT_FOUND) return;  // gone meanwhile: the creation is tried again
      if (err == ERROR_SHARING_VIOLATION)
        throw StepError(kErrPermission, "create " + path + ": held by another node", err,
                        kCreateStep, path);
      ThrowForError(err, kRemoveStep, path);
    }
    CloseHandle(handle);
  }

  // The rename of POSIX: the target's name takes the source at once, and the opens of the
  // old target read on from it. False, with nothing changed, where the system has no such
  // rename (an older Windows, a disk other than NTFS).
  static bool RenameReplacingOpenTarget(const std::wstring& source, const std::wstring& target) {
    const HANDLE handle = CreateFileW(source.c_str(), DELETE | SYNCHRONIZE, kShareAll, nullptr,
                                      OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (handle == INVALID_HANDLE_VALUE) return false;
    // The system takes the new name as a path of its own kind: whole, in the \??\ form.
    const std::wstring full = FullPath(target);
    if (full.empty()) {
      CloseHandle(handle);
      return false;
    }
    const bool share = full.starts_with(L"\\\\");  // \\server\share\...
    const std::wstring name = share ? L"\\??\\UNC\\" + full.substr(2) : L"\\??\\" + full;
    const size_t nameBytes = name.size() * sizeof(wchar_t);
    std::vector<char> buffer(sizeof(FILE_RENAME_INFO) + nameBytes);
    auto* info = reinterpret_cast<FILE_RENAME_INFO*>(buffer.data());
    info->Flags = FILE_RENAME_FLAG_REPLACE_IF_EXISTS | FILE_RENAME_FLAG_POSIX_SEMANTICS;
    info->RootDirectory = nullptr;
    info->FileNameLength = static_cast<DWORD>(nameBytes);
    std::copy(name.begin(), name.end(), info->FileName);
    const bool renamed = SetFileInformationByHandle(handle, kFileRenameInfoEx, info,
                                                    static_cast<DWORD>(buffer.size()));
    CloseHandle(handle);
    return renamed;
  }

  // The whole path of a name, "\" separated; empty when the system cannot make one.
  static std::wstring FullPath(const std::wstring& path) {
    std::wstring full(MAX_PATH, L'\0');
    for (;;) {
      const DWORD n = GetFullPathNameW(path.c_str(), static_cast<DWORD>(full.size()), full.data(),
                                       nullptr);
      if (n == 0) return {};
      const bool fitted = n < full.size();
      full.resize(n);  // the length, or the room that it needs
      if (fitted) return full;
    }
  }

  // Whether a replace refused with "access denied" met a file that is open: a read-only
  // file refuses it too, and is no file to set aside.
  static bool IsOpenTarget(const std::string& target) {
    const DWORD attributes = Attributes(target);
    return attributes != INVALID_FILE_ATTRIBUTES &&
           !(attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_READONLY));
  }

  // Without a rename of POSIX, a target that is open cannot be replaced, but it can be
  // renamed: it is set aside under a name of this process's, the source takes its name, and
  // the one set aside is removed (it goes once its last open closes). Between the first two
  // steps the target's name is free for a moment. False, with GetLastError() set and the
  // target back at its name, when the source cannot take it.
  static bool ReplaceSettingAside(const std::wstring& source, const std::wstring& target) {
    static unsigned long count = 0;
    const std::wstring aside = target + L".~" + std::to_wstring(GetCurrentProcessId()) + L"-" +
                               std::to_wstring(++count);
    if (!MoveFileExW(target.c_str(), aside.c_str(), 0)) return false;
    if (!MoveFileExW(source.c_str(), target.c_str(), 0)) {
      const DWORD err = GetLastError();
      MoveFileExW(aside.c_str(), target.c_str(), 0);
      SetLastError(err);
      return false;
    }
    DeleteFileW(aside.c_str());
    return true;
  }

  static bool ValidName(const std::string& name) {
    return !name.empty() && name.find('\0') == std::string::npos;
  }

  // The spelling on the disk of the last component of path, if it exists.
  static std::optional<std::string> FindSpelling(const std::string& path) {
    WIN32_FIND_DATAW entry{};
    const HANDLE find = FindFirstFileW(WideText(path).c_str(), &entry);
    if (find == INVALID_HANDLE_VALUE) return std::nullopt;
    FindClose(find);
    return NarrowText(entry.cFileName);
  }

  std::string root_;  // UTF-8, "/" separators
};

}  // namespace

std::unique_ptr<FileSystem> MakeWin32FileSystem(const std::filesystem::path& root) {
  return std::make_unique<Win32FileSystem>(root);
}

}  // namespace pr
