#include <fcntl.h>
#include <sys/epoll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include "platform/posix.h"
#include "platform/watch.h"
#include "platform/watch_point.h"

namespace pr {

namespace {

// A watcher that has this much of its frames unsent reads no more: it is dropped. The
// kernel holds a few more frames of its own (the socket's send buffer).
constexpr size_t kMostUnsent = 8 * kWatchFrameSize;
constexpr int kSocketBuffer = 4 * kWatchFrameSize;

std::string SocketPath(const std::string& name) { return std::string(kWatchPrefix) + name; }

std::optional<sockaddr_un> AddressOf(const std::string& path) {
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  if (path.size() >= sizeof address.sun_path) return std::nullopt;
  std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
  return address;
}

// A connected socket to the door listening at the path, or -1 (errno says why).
int Connect(const std::string& path) {
  const std::optional<sockaddr_un> address = AddressOf(path);
  if (!address) {
    errno = ENAMETOOLONG;
    return -1;
  }
  const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return -1;
  if (connect(fd, reinterpret_cast<const sockaddr*>(&*address), sizeof *address) != 0) {
    const int error = errno;
    close(fd);
    errno = error;
    return -1;
  }
  return fd;
}

void Watch(int epoll, int fd, uint32_t events, int op) {
  epoll_event event{};
  event.events = events;
  event.data.fd = fd;
  epoll_ctl(epoll, op, fd, &event);
}

// The user's login name, or the number when the user has none.
std::string UserName(uid_t uid) {
  std::ifstream passwd("/etc/passwd", std::ios::binary);
  std::ostringstream text;
  text << passwd.rdbuf();
  return LoginNameIn(text.str(), static_cast<long>(uid));
}

// What listens at the path, and the connection to it when it is a door to watch.
struct Probe {
  WatchReach reach = WatchReach::kNotRunning;
  std::string holder;
  int fd = -1;    // kDoor: connected, the caller's to close
  int error = 0;  // kNotRunning: why the connection failed
};

// Connects and asks the kernel who listens (SO_PEERCRED of a connected socket is the
// listener's): a process of another user is left at once, nothing sent to it.
Probe Reach(const std::string& path) {
  Probe probe;
  probe.fd = Connect(path);
  if (probe.fd < 0) {
    probe.error = errno;
    struct stat info {};
    if (probe.error == EACCES && lstat(path.c_str(), &info) == 0 && S_ISSOCK(info.st_mode)) {
      probe.reach = WatchReach::kDenied;
      probe.holder = UserName(info.st_uid);
    }
    return probe;
  }
  ucred peer{};
  socklen_t size = sizeof peer;
  const bool known = getsockopt(probe.fd, SOL_SOCKET, SO_PEERCRED, &peer, &size) == 0;
  if (known && TrustedPeer(peer.uid, geteuid())) {
    probe.reach = WatchReach::kDoor;
    return probe;
  }
  close(probe.fd);
  probe.fd = -1;
  probe.reach = WatchReach::kForeign;
  probe.holder = known ? UserName(peer.uid) : "unknown";
  return probe;
}

}  // namespace

WatchPoint::WatchPoint() : epoll_(epoll_create1(EPOLL_CLOEXEC)) {}

WatchPoint::~WatchPoint() {
  Close();
  if (epoll_ >= 0) close(epoll_);
}

std::string WatchPoint::Open(const std::string& name) {
  if (listener_ >= 0) return "";
  if (epoll_ < 0) return std::strerror(errno);
  const std::string path = SocketPath(name);
  const std::optional<sockaddr_un> address = AddressOf(path);
  if (!address) return "name too long";
  // A socket nobody listens on is what a door that crashed leaves behind.
  if (const Probe probe = Reach(path); probe.reach == WatchReach::kDoor) {
    close(probe.fd);
    return "held by another running door";
  } else if (probe.reach != WatchReach::kNotRunning) {
    return "held by user " + probe.holder;
  } else if (struct stat info{}; probe.error == ECONNREFUSED && lstat(path.c_str(), &info) == 0 &&
                                 S_ISSOCK(info.st_mode)) {
    unlink(path.c_str());  // only a socket: a file of that name is not the door's to remove
  }
  const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  if (fd < 0) return std::strerror(errno);
  // Created 0600, never wider for a moment: only this user (and root) may connect.
  const mode_t oldMask = umask(0177);
  const int bound = bind(fd, reinterpret_cast<const sockaddr*>(&*address), sizeof *address);
  const int bindError = errno;
  umask(oldMask);
  if (bound != 0 || listen(fd, 4) != 0) {
    const std::string why = std::strerror(bound != 0 ? bindError : errno);
    if (bound == 0) unlink(path.c_str());
    close(fd);
    return why;
  }
  chmod(path.c_str(), 0600);
  listener_ = fd;
  path_ = path;
  Watch(epoll_, listener_, EPOLLIN, EPOLL_CTL_ADD);
  return "";
}

void WatchPoint::AddInput(int fd) { Watch(epoll_, fd, EPOLLIN, EPOLL_CTL_ADD); }

void WatchPoint::RemoveInput(int fd) { epoll_ctl(epoll_, EPOLL_CTL_DEL, fd, nullptr); }

void WatchPoint::Serve() {
  if (listener_ < 0) return;
  Accept();
  for (size_t i = watchers_.size(); i-- > 0;)
    if (!ReadKeys(watchers_[i]) || !Write(watchers_[i])) Drop(i);
}

void WatchPoint::Show(const ScreenModel& screen, int bells) {
  if (listener_ < 0) return;
  std::string frame = EncodeWatchFrame(screen, 0);
  if (frame == lastFrame_ && bells == 0) return;
  lastFrame_ = frame;
  if (bells > 0) frame = EncodeWatchFrame(screen, bells);
  for (size_t i = watchers_.size(); i-- > 0;) {
    Watcher& watcher = watchers_[i];
    if (watcher.outbox.size() + frame.size() > kMostUnsent) {
      Drop(i);  // slow or hung: the door never waits for a watcher
      continue;
    }
    watcher.outbox += frame;
    if (!Write(watcher)) Drop(i);
  }
}

std::string WatchPoint::TakeKey() {
  for (Watcher& watcher : watchers_)
    if (std::string key = watcher.keys.TakeKey(); !key.empty()) return key;
  return "";
}

bool WatchPoint::KeyWaiting() const {
  return std::any_of(watchers_.begin(), watchers_.end(),
                     [](const Watcher& watcher) { return watcher.keys.KeyReady(); });
}

void WatchPoint::Close() {
  while (!watchers_.empty()) Drop(watchers_.size() - 1);
  if (listener_ < 0) return;
  close(listener_);
  listener_ = -1;
  unlink(path_.c_str());
  path_.clear();
}

void WatchPoint::Accept() {
  for (;;) {
    const int fd = accept4(listener_, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
    if (fd < 0) return;  // none waiting (or a connection gone before it was taken)
    if (!Admitted(fd)) {
      close(fd);
      continue;
    }
    setsockopt(fd, SOL_SOCKET, SO_SNDBUF, &kSocketBuffer, sizeof kSocketBuffer);
    watchers_.push_back(Watcher{.fd = fd, .outbox = lastFrame_, .events = 0, .keys = {}});
    Heed(watchers_.back());
  }
}

// The peer's credentials as the kernel took them at connect (its effective user).
bool WatchPoint::Admitted(int fd) const {
  ucred peer{};
  socklen_t size = sizeof peer;
  if (getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &peer, &size) != 0) return false;
  return TrustedPeer(peer.uid, geteuid());
}

// Reads no more than the watcher's queue has room for: the rest waits in the socket. False
// when the watcher has gone.
bool WatchPoint::ReadKeys(Watcher& watcher) {
  char buffer[WatchKeyReader::kMostPending];
  const size_t room = watcher.keys.Room();
  if (room == 0) return true;
  const ssize_t n = recv(watcher.fd, buffer, room, MSG_DONTWAIT);
  if (n > 0) {
    watcher.keys.Feed(std::string_view(buffer, static_cast<size_t>(n)));
    return true;
  }
  return n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR);
}

// Woken for a watcher's keys only while his queue has room, for room to write only while
// frames wait: neither wait turns into a spin. One with neither is out of the wait.
void WatchPoint::Heed(Watcher& watcher) {
  const uint32_t events =
      (watcher.keys.Room() > 0 ? EPOLLIN : 0u) | (watcher.outbox.empty() ? 0u : EPOLLOUT);
  if (events == watcher.events) return;
  if (events == 0)
    epoll_ctl(epoll_, EPOLL_CTL_DEL, watcher.fd, nullptr);
  else
    Watch(epoll_, watcher.fd, events, watcher.events == 0 ? EPOLL_CTL_ADD : EPOLL_CTL_MOD);
  watcher.events = events;
}

// Writes what the watcher takes now; false when it has gone.
bool WatchPoint::Write(Watcher& watcher) {
  while (!watcher.outbox.empty()) {
    const ssize_t n =
        send(watcher.fd, watcher.outbox.data(), watcher.outbox.size(), MSG_DONTWAIT | MSG_NOSIGNAL);
    if (n > 0) {
      watcher.outbox.erase(0, static_cast<size_t>(n));
    } else if (n < 0 && errno == EINTR) {
      continue;
    } else if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      break;
    } else {
      return false;
    }
  }
  Heed(watcher);
  return true;
}

void WatchPoint::Drop(size_t index) {
  const int fd = watchers_[index].fd;
  if (watchers_[index].events != 0) epoll_ctl(epoll_, EPOLL_CTL_DEL, fd, nullptr);
  close(fd);
  watchers_.erase(watchers_.begin() + static_cast<std::ptrdiff_t>(index));
}

namespace {

class SocketSession : public WatchSession {
 public:
  explicit SocketSession(int fd) : fd_(fd) {}
  ~SocketSession() override { close(fd_); }

  int Fd() const override { return fd_; }

  std::optional<WatchFrame> Receive() override {
    char buffer[kWatchFrameSize];
    while (!closed_) {
      const ssize_t n = recv(fd_, buffer, sizeof buffer, MSG_DONTWAIT);
      if (n > 0) {
        if (!frames_.Feed(std::string_view(buffer, static_cast<size_t>(n)))) closed_ = true;
      } else if (n < 0 && errno == EINTR) {
        continue;
      } else {
        if (n == 0 || (errno != EAGAIN && errno != EWOULDBLOCK)) closed_ = true;
        break;
      }
    }
    return frames_.TakeLatest();
  }

  bool Closed() const override { return closed_; }

  void SendKey(const std::string& key) override {
    const std::string bytes = EncodeWatchKey(key);
    if (bytes.empty() || closed_) return;
    const ssize_t n = send(fd_, bytes.data(), bytes.size(), MSG_DONTWAIT | MSG_NOSIGNAL);
    if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR) closed_ = true;
  }

 private:
  const int fd_;
  bool closed_ = false;
  WatchFrameReader frames_;
};

class SocketNodeWatch : public NodeWatch {
 public:
  std::vector<WatchNode> RunningNodes() override {
    std::vector<WatchNode> nodes;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(".", error)) {
      const std::string file = entry.path().filename().string();
      if (file.rfind(kWatchPrefix, 0) != 0 || !entry.is_socket(error)) continue;
      const Probe probe = Reach(file);
      if (probe.fd >= 0) close(probe.fd);
      if (probe.reach != WatchReach::kNotRunning)
        nodes.push_back({.name = file.substr(kWatchPrefix.size()),
                         .reach = probe.reach,
                         .holder = probe.holder});
    }
    std::sort(nodes.begin(), nodes.end(),
              [](const WatchNode& a, const WatchNode& b) { return WatchNodeOrder(a.name, b.name); });
    return nodes;
  }

  WatchAttach Attach(const std::string& node) override {
    if (node.empty() || node.find('/') != std::string::npos) return {};
    const Probe probe = Reach(SocketPath(node));
    if (probe.reach != WatchReach::kDoor)
      return {.session = nullptr, .reach = probe.reach, .holder = probe.holder};
    return {.session = std::make_unique<SocketSession>(probe.fd),
            .reach = WatchReach::kDoor,
            .holder = ""};
  }
};

}  // namespace

std::unique_ptr<NodeWatch> MakeNodeWatch() { return std::make_unique<SocketNodeWatch>(); }

}  // namespace pr
