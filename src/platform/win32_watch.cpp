#include "platform/win32_watch.h"

#include <aclapi.h>
#include <sddl.h>
#include <windows.h>

#include <algorithm>
#include <cwchar>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/win32_failure_cause.h"
#include "platform/win32_line.h"
#include "platform/win32_text.h"
#include "platform/win32_wait.h"

namespace pr {

namespace {

// A watcher that has this much of its frames unsent reads no more: it is dropped. The pipe
// holds a few more frames of its own (its out buffer).
constexpr size_t kMostUnsent = 8 * kWatchFrameSize;
constexpr DWORD kPipeBuffer = 4 * kWatchFrameSize;
// What the marker file holds: a file of that name holding anything else is not the door's.
constexpr std::string_view kMarkerText = "pip-rush watch point\r\n";
// How long a watcher waits for a free instance of the pipe: the door makes the next one as
// soon as it has taken a watcher.
constexpr DWORD kBusyWaitMs = 2000;
constexpr std::wstring_view kLocalSystem = L"S-1-5-18";
// Instances of the pipe waiting for watchers at once.
constexpr int kWaitingInstances = 4;

std::string MarkerPath(const std::string& name) { return std::string(kWatchPrefix) + name; }

std::wstring SidText(PSID sid) {
  LPWSTR text = nullptr;
  if (!ConvertSidToStringSidW(sid, &text)) return L"";
  std::wstring result(text);
  LocalFree(text);
  return result;
}

// The login name of the SID, or the SID itself when the system does not know it.
std::string AccountName(PSID sid) {
  wchar_t name[257];
  wchar_t domain[257];
  DWORD nameSize = 257, domainSize = 257;
  SID_NAME_USE use{};
  if (LookupAccountSidW(nullptr, sid, name, &nameSize, domain, &domainSize, &use))
    return NarrowText(name);
  return NarrowText(SidText(sid));
}

std::string AccountName(const std::wstring& sidText) {
  PSID sid = nullptr;
  if (!ConvertStringSidToSidW(sidText.c_str(), &sid)) return NarrowText(sidText);
  std::string name = AccountName(sid);
  LocalFree(sid);
  return name;
}

std::vector<BYTE> TokenInfo(HANDLE token, TOKEN_INFORMATION_CLASS what) {
  DWORD size = 0;
  GetTokenInformation(token, what, nullptr, 0, &size);
  if (size == 0) return {};
  std::vector<BYTE> info(size);
  if (!GetTokenInformation(token, what, info.data(), size, &size)) return {};
  return info;
}

std::optional<TokenFacts> ProcessFacts(DWORD processId) {
  const HANDLE process = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, processId);
  if (!process) return std::nullopt;
  HANDLE token = nullptr;
  std::optional<TokenFacts> facts;
  if (OpenProcessToken(process, TOKEN_QUERY, &token)) {
    facts = FactsOf(token);
    CloseHandle(token);
  }
  CloseHandle(process);
  return facts;
}

std::wstring OwnUser() {
  const std::optional<TokenFacts> facts = ProcessFacts(GetCurrentProcessId());
  return facts ? facts->user : L"";
}

// The user the file belongs to, or "unknown".
std::string FileOwner(const std::string& path) {
  PSID owner = nullptr;
  PSECURITY_DESCRIPTOR descriptor = nullptr;
  std::wstring wide = WideText(path);
  if (GetNamedSecurityInfoW(wide.data(), SE_FILE_OBJECT, OWNER_SECURITY_INFORMATION, &owner,
                            nullptr, nullptr, nullptr, &descriptor) != ERROR_SUCCESS)
    return "unknown";
  std::string name = owner ? AccountName(owner) : "unknown";
  LocalFree(descriptor);
  return name;
}

// The first bytes of the file, or nothing when it cannot be read.
std::optional<std::string> FileStart(const std::string& path) {
  const HANDLE file = CreateFileW(WideText(path).c_str(), GENERIC_READ,
                                  FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                  OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return std::nullopt;
  char buffer[64];
  DWORD read = 0;
  const BOOL ok = ReadFile(file, buffer, sizeof buffer, &read, nullptr);
  CloseHandle(file);
  if (!ok) return std::nullopt;
  return std::string(buffer, read);
}

bool WriteMarker(const std::string& path) {
  const HANDLE file = CreateFileW(WideText(path).c_str(), GENERIC_WRITE,
                                  FILE_SHARE_READ | FILE_SHARE_DELETE, nullptr, CREATE_ALWAYS,
                                  FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  DWORD written = 0;
  const BOOL ok = WriteFile(file, kMarkerText.data(), static_cast<DWORD>(kMarkerText.size()),
                            &written, nullptr);
  CloseHandle(file);
  return ok && written == kMarkerText.size();
}

// What listens on the node's pipe, and the connection to it when it is a door to watch.
struct Probe {
  WatchReach reach = WatchReach::kNotRunning;
  std::string holder;
  HANDLE pipe = nullptr;  // kDoor: connected, overlapped, the caller's to close
};

// Connects (letting the door identify this user, never act as it) and asks the system which
// process serves the pipe: a process of another user is left at once, nothing sent to it.
Probe Reach(const std::string& name) {
  Probe probe;
  const std::wstring pipeName = WatchPipeName(name);
  HANDLE pipe = INVALID_HANDLE_VALUE;
  for (int attempt = 0; attempt < 2; ++attempt) {
    pipe = CreateFileW(pipeName.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                       FILE_FLAG_OVERLAPPED | SECURITY_SQOS_PRESENT | SECURITY_IDENTIFICATION,
                       nullptr);
    if (pipe != INVALID_HANDLE_VALUE || GetLastError() != ERROR_PIPE_BUSY || attempt > 0) break;
    WaitNamedPipeW(pipeName.c_str(), kBusyWaitMs);
  }
  if (pipe == INVALID_HANDLE_VALUE) {
    if (GetLastError() == ERROR_ACCESS_DENIED) {
      probe.reach = WatchReach::kDenied;
      probe.holder = FileOwner(MarkerPath(name));
    }
    return probe;
  }
  ULONG server = 0;
  const std::optional<TokenFacts> facts =
      GetNamedPipeServerProcessId(pipe, &server) ? ProcessFacts(server) : std::nullopt;
  if (facts && TrustedToken(*facts, OwnUser())) {
    probe.reach = WatchReach::kDoor;
    probe.pipe = pipe;
    return probe;
  }
  CloseHandle(pipe);
  probe.reach = WatchReach::kForeign;
  probe.holder = facts ? AccountName(facts->user) : "unknown";
  return probe;
}

// Cancels what is under way on the handle and waits for the cancels to land: the system
// writes into the OVERLAPPEDs until then. False when one has not landed in a few seconds.
bool Cancel(HANDLE handle, std::initializer_list<const OVERLAPPED*> pending) {
  CancelIoEx(handle, nullptr);
  for (int i = 0; i < 5000; ++i) {
    if (std::all_of(pending.begin(), pending.end(),
                    [](const OVERLAPPED* o) { return !o || HasOverlappedIoCompleted(o); }))
      return true;
    Sleep(1);
  }
  return false;
}

}  // namespace

std::wstring WatchPipeName(const std::string& name) {
  std::error_code error;
  std::wstring dir = std::filesystem::absolute(std::filesystem::current_path(error), error)
                         .lexically_normal()
                         .wstring();
  std::replace(dir.begin(), dir.end(), L'/', L'\\');
  while (dir.size() > 1 && dir.back() == L'\\') dir.pop_back();
  // Windows names files without regard to case: C:\Doors and c:\DOORS are one directory.
  // (kernel32's mapping: a door that loads user32 is not told of a logoff.)
  if (!dir.empty()) {
    std::wstring upper(dir.size(), L'\0');
    if (LCMapStringEx(LOCALE_NAME_INVARIANT, LCMAP_UPPERCASE, dir.data(),
                      static_cast<int>(dir.size()), upper.data(), static_cast<int>(upper.size()),
                      nullptr, nullptr, 0) == static_cast<int>(dir.size()))
      dir = upper;
  }
  unsigned long long hash = 14695981039346656037ull;  // FNV-1a, 64 bits
  for (wchar_t c : dir) {
    hash ^= static_cast<unsigned long long>(c);
    hash *= 1099511628211ull;
  }
  wchar_t hex[17];
  std::swprintf(hex, 17, L"%016llx", hash);
  return L"\\\\.\\pipe\\pip-rush-" + std::wstring(hex) + L"-" + WideText(MarkerPath(name));
}

bool TrustedToken(const TokenFacts& peer, const std::wstring& ownUser) {
  if (peer.user.empty()) return false;
  return peer.user == ownUser || peer.user == kLocalSystem || peer.administrator;
}

std::optional<TokenFacts> FactsOf(HANDLE token) {
  const std::vector<BYTE> user = TokenInfo(token, TokenUser);
  const std::vector<BYTE> groups = TokenInfo(token, TokenGroups);
  if (user.empty() || groups.empty()) return std::nullopt;
  TokenFacts facts;
  facts.user = SidText(reinterpret_cast<const TOKEN_USER*>(user.data())->User.Sid);
  if (facts.user.empty()) return std::nullopt;
  BYTE administrators[SECURITY_MAX_SID_SIZE];
  DWORD size = sizeof administrators;
  if (!CreateWellKnownSid(WinBuiltinAdministratorsSid, nullptr, administrators, &size))
    return std::nullopt;
  const auto* list = reinterpret_cast<const TOKEN_GROUPS*>(groups.data());
  for (DWORD i = 0; i < list->GroupCount; ++i) {
    const SID_AND_ATTRIBUTES& group = list->Groups[i];
    // A membership held for deny only (a filtered, unelevated token) grants nothing.
    if ((group.Attributes & SE_GROUP_ENABLED) && !(group.Attributes & SE_GROUP_USE_FOR_DENY_ONLY) &&
        EqualSid(group.Sid, administrators))
      facts.administrator = true;
  }
  return facts;
}

struct PipeWatchPoint::Watcher {
  HANDLE pipe = nullptr;
  std::string outbox;   // frames not handed to the pipe yet
  std::string sending;  // the write under way
  OVERLAPPED readOp{};
  OVERLAPPED writeOp{};
  bool reading = false;
  bool writing = false;
  char buffer[WatchKeyReader::kMostPending];
  WatchKeyReader keys;

  size_t Unsent() const { return outbox.size() + (writing ? sending.size() : 0); }
};

PipeWatchPoint::PipeWatchPoint() : wake_(CreateEventW(nullptr, TRUE, FALSE, nullptr)) {}

PipeWatchPoint::~PipeWatchPoint() {
  Close();
  if (wake_) CloseHandle(wake_);
}

std::string PipeWatchPoint::Open(const std::string& name) {
  if (Listening()) return "";
  if (!wake_) return Win32Message(GetLastError());
  ownUser_ = OwnUser();
  if (ownUser_.empty()) return "the door's own user is not known";
  pipe_ = WatchPipeName(name);
  const std::string path = MarkerPath(name);
  // Who serves the pipe, if anyone, says whether the node is another door's. Windows also
  // refuses the first instance of a pipe that exists; wine does not, so the door asks first.
  const Probe probe = Reach(name);
  if (probe.reach == WatchReach::kDoor) {
    CloseHandle(probe.pipe);
    return "held by another running door";
  }
  if (probe.reach != WatchReach::kNotRunning) return "held by user " + probe.holder;
  const HANDLE first = NewInstance(true);
  if (!first) {
    const DWORD err = GetLastError();
    if (err == ERROR_ACCESS_DENIED || err == ERROR_PIPE_BUSY) return "held by another program";
    return Win32Message(err);
  }
  // Nothing serves the pipe: a marker there is one a door that is gone left behind.
  if (const std::optional<std::string> start = FileStart(path);
      (start && *start != kMarkerText) || !WriteMarker(path)) {
    const std::string why = start && *start != kMarkerText
                                ? path + " is a file of another kind"
                                : "cannot write " + path + ": " + Win32Message(GetLastError());
    CloseHandle(first);
    return why;
  }
  path_ = path;
  for (int i = 0; i < kWaitingInstances; ++i) {
    listeners_.push_back(std::make_unique<Listener>());
    listeners_.back()->pipe = i == 0 ? first : NewInstance(false);
    Accept(*listeners_.back());
  }
  return "";
}

// A new instance of the pipe to wait for a watcher on, or null; only the first may be the
// pipe's first, so that a pipe made before the door's (by anyone) is never shared.
HANDLE PipeWatchPoint::NewInstance(bool first) const {
  const std::wstring sddl = L"D:P(A;;GA;;;" + ownUser_ + L")(A;;GA;;;BA)";
  PSECURITY_DESCRIPTOR descriptor = nullptr;
  if (!ConvertStringSecurityDescriptorToSecurityDescriptorW(sddl.c_str(), SDDL_REVISION_1,
                                                            &descriptor, nullptr))
    return nullptr;
  SECURITY_ATTRIBUTES attributes{sizeof attributes, descriptor, FALSE};
  const HANDLE pipe = CreateNamedPipeW(
      pipe_.c_str(),
      PIPE_ACCESS_DUPLEX | FILE_FLAG_OVERLAPPED | (first ? FILE_FLAG_FIRST_PIPE_INSTANCE : 0),
      PIPE_TYPE_BYTE | PIPE_READMODE_BYTE | PIPE_WAIT | PIPE_REJECT_REMOTE_CLIENTS,
      PIPE_UNLIMITED_INSTANCES, kPipeBuffer, WatchKeyReader::kMostPending, 0, &attributes);
  const DWORD err = GetLastError();
  LocalFree(descriptor);
  SetLastError(err);
  return pipe == INVALID_HANDLE_VALUE ? nullptr : pipe;
}

void PipeWatchPoint::Serve() {
  if (!Listening()) return;
  // Every operation signals the one event: it is cleared first, and set again at the end
  // when an operation finished while this pass started others (a start clears it too).
  ResetEvent(wake_);
  for (const auto& listener : listeners_) Accept(*listener);
  for (size_t i = watchers_.size(); i-- > 0;)
    if (!ReadKeys(*watchers_[i]) || !Write(*watchers_[i])) Drop(i);
  if (AnyDone()) SetEvent(wake_);
}

void PipeWatchPoint::Show(const ScreenModel& screen, int bells) {
  if (!Listening()) return;
  std::string frame = EncodeWatchFrame(screen, 0);
  if (frame == lastFrame_ && bells == 0) return;
  lastFrame_ = frame;
  if (bells > 0) frame = EncodeWatchFrame(screen, bells);
  for (size_t i = watchers_.size(); i-- > 0;) {
    Watcher& watcher = *watchers_[i];
    if (watcher.Unsent() + frame.size() > kMostUnsent) {
      Drop(i);  // slow or hung: the door never waits for a watcher
      continue;
    }
    watcher.outbox += frame;
    if (!Write(watcher)) Drop(i);
  }
  if (AnyDone()) SetEvent(wake_);
}

std::string PipeWatchPoint::TakeKey() {
  for (const auto& watcher : watchers_)
    if (std::string key = watcher->keys.TakeKey(); !key.empty()) return key;
  return "";
}

bool PipeWatchPoint::KeyWaiting() const {
  return std::any_of(watchers_.begin(), watchers_.end(),
                     [](const auto& watcher) { return watcher->keys.KeyReady(); });
}

void PipeWatchPoint::Close() {
  while (!watchers_.empty()) Drop(watchers_.size() - 1);
  for (auto& listener : listeners_) {
    if (listener->pipe && listener->connecting &&
        !Cancel(listener->pipe, {&listener->connect})) {
      listener.release();  // the system still writes into it: it is left, never freed under it
      continue;
    }
    if (listener->pipe) CloseHandle(listener->pipe);
  }
  listeners_.clear();
  if (path_.empty()) return;
  DeleteFileW(WideText(path_).c_str());
  path_.clear();
}

// Takes the watchers that have connected on the instance, a new instance waiting after
// each.
void PipeWatchPoint::Accept(Listener& listener) {
  for (int turn = 0; turn < kWaitingInstances; ++turn) {
    if (!listener.pipe && !(listener.pipe = NewInstance(false))) return;
    if (!listener.connecting) {
      listener.connect = OVERLAPPED{};
      listener.connect.hEvent = wake_;
      if (!ConnectNamedPipe(listener.pipe, &listener.connect)) {
        const DWORD err = GetLastError();
        if (err == ERROR_IO_PENDING) {
          listener.connecting = true;
          return;
        }
        if (err != ERROR_PIPE_CONNECTED) {
          // A watcher that connected and went at once: the instance is made anew.
          CloseHandle(listener.pipe);
          listener.pipe = nullptr;
          continue;
        }
      }
    } else {
      if (!HasOverlappedIoCompleted(&listener.connect)) return;
      listener.connecting = false;
      DWORD n = 0;
      if (!GetOverlappedResult(listener.pipe, &listener.connect, &n, FALSE)) {
        CloseHandle(listener.pipe);
        listener.pipe = nullptr;
        continue;
      }
    }
    const HANDLE pipe = listener.pipe;
    listener.pipe = nullptr;
    if (!Admitted(pipe)) {
      DisconnectNamedPipe(pipe);
      CloseHandle(pipe);
      continue;
    }
    auto watcher = std::make_unique<Watcher>();
    watcher->pipe = pipe;
    watcher->outbox = lastFrame_;
    watchers_.push_back(std::move(watcher));
  }
}

// The watcher's token as the system took it at connect, else the token of the process at
// the other end.
bool PipeWatchPoint::Admitted(HANDLE pipe) const {
  std::optional<TokenFacts> facts;
  if (ImpersonateNamedPipeClient(pipe)) {
    HANDLE token = nullptr;
    const BOOL opened = OpenThreadToken(GetCurrentThread(), TOKEN_QUERY, TRUE, &token);
    RevertToSelf();
    if (opened) {
      facts = FactsOf(token);
      CloseHandle(token);
    }
  }
  ULONG client = 0;
  if (!facts && GetNamedPipeClientProcessId(pipe, &client)) facts = ProcessFacts(client);
  return facts && TrustedToken(*facts, ownUser_);
}

// Reads no more than the watcher's queue has room for: the rest waits in the pipe. False
// when the watcher has gone.
bool PipeWatchPoint::ReadKeys(Watcher& watcher) {
  for (;;) {
    if (watcher.reading) {
      if (!HasOverlappedIoCompleted(&watcher.readOp)) return true;
      watcher.reading = false;
      DWORD n = 0;
      if (!GetOverlappedResult(watcher.pipe, &watcher.readOp, &n, FALSE)) return false;
      watcher.keys.Feed(std::string_view(watcher.buffer, n));
    }
    const size_t room = watcher.keys.Room();
    if (room == 0) return true;
    watcher.readOp = OVERLAPPED{};
    watcher.readOp.hEvent = wake_;
    const BOOL done =
        ReadFile(watcher.pipe, watcher.buffer, static_cast<DWORD>(room), nullptr, &watcher.readOp);
    if (!done && GetLastError() != ERROR_IO_PENDING) return false;
    watcher.reading = true;
    if (!done) return true;
  }
}

// Hands the pipe what waits, one write under way at a time; false when the watcher has gone.
bool PipeWatchPoint::Write(Watcher& watcher) {
  for (;;) {
    if (watcher.writing) {
      if (!HasOverlappedIoCompleted(&watcher.writeOp)) return true;
      watcher.writing = false;
      DWORD n = 0;
      if (!GetOverlappedResult(watcher.pipe, &watcher.writeOp, &n, FALSE)) return false;
      watcher.outbox.insert(0, watcher.sending, std::min<size_t>(n, watcher.sending.size()));
      watcher.sending.clear();
    }
    if (watcher.outbox.empty()) return true;
    watcher.sending.swap(watcher.outbox);
    watcher.outbox.clear();
    watcher.writeOp = OVERLAPPED{};
    watcher.writeOp.hEvent = wake_;
    const BOOL done = WriteFile(watcher.pipe, watcher.sending.data(),
                                static_cast<DWORD>(watcher.sending.size()), nullptr,
                                &watcher.writeOp);
    if (!done && GetLastError() != ERROR_IO_PENDING) return false;
    watcher.writing = true;
    if (!done) return true;
  }
}

void PipeWatchPoint::Drop(size_t index) {
  std::unique_ptr<Watcher> watcher = std::move(watchers_[index]);
  watchers_.erase(watchers_.begin() + static_cast<std::ptrdiff_t>(index));
  if (!Cancel(watcher->pipe, {watcher->reading ? &watcher->readOp : nullptr,
                              watcher->writing ? &watcher->writeOp : nullptr})) {
    watcher.release();  // the system still writes into it: it is left, never freed under it
    return;
  }
  CloseHandle(watcher->pipe);
}

bool PipeWatchPoint::AnyDone() const {
  if (std::any_of(listeners_.begin(), listeners_.end(), [](const auto& listener) {
        return listener->connecting && HasOverlappedIoCompleted(&listener->connect);
      }))
    return true;
  return std::any_of(watchers_.begin(), watchers_.end(), [](const auto& watcher) {
    return (watcher->reading && HasOverlappedIoCompleted(&watcher->readOp)) ||
           (watcher->writing && HasOverlappedIoCompleted(&watcher->writeOp));
  });
}

namespace {

class PipeSession : public WatchSession {
 public:
  explicit PipeSession(HANDLE pipe)
      : pipe_(pipe),
        readEvent_(CreateEventW(nullptr, TRUE, FALSE, nullptr)),
        writeEvent_(CreateEventW(nullptr, TRUE, FALSE, nullptr)) {
    if (!readEvent_ || !writeEvent_) closed_ = true;
  }
  ~PipeSession() override {
    CancelIoEx(pipe_, nullptr);
    DWORD n = 0;
    if (reading_) GetOverlappedResult(pipe_, &readOp_, &n, TRUE);
    if (writing_) GetOverlappedResult(pipe_, &writeOp_, &n, TRUE);
    CloseHandle(pipe_);
    if (readEvent_) CloseHandle(readEvent_);
    if (writeEvent_) CloseHandle(writeEvent_);
  }

  // The read's event: set when a read under way has finished (a frame, or the door's end).
  int Fd() const override { return WaitToken(readEvent_); }

  std::optional<WatchFrame> Receive() override {
    while (!closed_) {
      if (reading_) {
        if (!HasOverlappedIoCompleted(&readOp_)) break;
        reading_ = false;
        DWORD n = 0;
        if (!GetOverlappedResult(pipe_, &readOp_, &n, FALSE) ||
            !frames_.Feed(std::string_view(buffer_, n))) {
          closed_ = true;
          break;
        }
      }
      readOp_ = OVERLAPPED{};
      readOp_.hEvent = readEvent_;
      const BOOL done = ReadFile(pipe_, buffer_, sizeof buffer_, nullptr, &readOp_);
      if (!done && GetLastError() != ERROR_IO_PENDING) {
        closed_ = true;
        break;
      }
      reading_ = true;
    }
    return frames_.TakeLatest();
  }

  bool Closed() const override { return closed_; }

  void SendKey(const std::string& key) override {
    const std::string bytes = EncodeWatchKey(key);
    if (bytes.empty() || closed_) return;
    if (writing_) {
      if (!HasOverlappedIoCompleted(&writeOp_)) return;  // the door takes none now
      writing_ = false;
      DWORD n = 0;
      if (!GetOverlappedResult(pipe_, &writeOp_, &n, FALSE)) {
        closed_ = true;
        return;
      }
    }
    sending_ = bytes;
    writeOp_ = OVERLAPPED{};
    writeOp_.hEvent = writeEvent_;
    if (!WriteFile(pipe_, sending_.data(), static_cast<DWORD>(sending_.size()), nullptr,
                   &writeOp_) &&
        GetLastError() != ERROR_IO_PENDING) {
      closed_ = true;
      return;
    }
    writing_ = true;
  }

 private:
  const HANDLE pipe_;
  const HANDLE readEvent_;
  const HANDLE writeEvent_;
  OVERLAPPED readOp_{};
  OVERLAPPED writeOp_{};
  bool reading_ = false;
  bool writing_ = false;
  bool closed_ = false;
  char buffer_[kWatchFrameSize];
  std::string sending_;
  WatchFrameReader frames_;
};

// A node's name as the door gives it: never a path.
bool PlainNode(const std::string& node) {
  return !node.empty() && node.find_first_of("/\\:") == std::string::npos;
}

class PipeNodeWatch : public NodeWatch {
 public:
  std::vector<WatchNode> RunningNodes() override {
    std::vector<WatchNode> nodes;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(".", error)) {
      const std::string file = NarrowText(entry.path().filename().wstring());
      if (file.rfind(kWatchPrefix, 0) != 0 || !entry.is_regular_file(error)) continue;
      const std::string node = file.substr(kWatchPrefix.size());
      if (!PlainNode(node)) continue;
      const Probe probe = Reach(node);
      if (probe.pipe) CloseHandle(probe.pipe);
      if (probe.reach != WatchReach::kNotRunning)
        nodes.push_back({.name = node, .reach = probe.reach, .holder = probe.holder});
    }
    std::sort(nodes.begin(), nodes.end(),
              [](const WatchNode& a, const WatchNode& b) { return WatchNodeOrder(a.name, b.name); });
    return nodes;
  }

  WatchAttach Attach(const std::string& node) override {
    if (!PlainNode(node)) return {};
    const Probe probe = Reach(node);
    if (probe.reach != WatchReach::kDoor)
      return {.session = nullptr, .reach = probe.reach, .holder = probe.holder};
    return {.session = std::make_unique<PipeSession>(probe.pipe),
            .reach = WatchReach::kDoor,
            .holder = ""};
  }
};

}  // namespace

std::unique_ptr<NodeWatch> MakeNodeWatch() { return std::make_unique<PipeNodeWatch>(); }

}  // namespace pr
