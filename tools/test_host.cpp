// pip-rush-host: a small BBS host for trying the door. It listens on 127.0.0.1 and, for each
// connection, makes a node directory, writes the caller's drop file there and starts the door
// in its directory with the caller's socket, as a BBS host does:
//   pip-rush-host [--port N] [--door DIR] [--program PATH] [--drop door32|doorsys]
//                 [--user NAME] [--minutes N] [--nodes N] [--utf8] [--once]
// With DOOR32.SYS (the default) the socket is descriptor 3; with DOOR.SYS it is the door's
// standard input/output. --port 0 takes any free port. --once serves one caller and ends
// when his door does. --utf8 starts the door with the word UTF8, for callers whose terminals
// show UTF-8.
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/signalfd.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "host_files.h"

namespace fs = std::filesystem;
using namespace pr::host;

namespace {

// Serves callers from a single thread: one poll loop waits for new connections and for signals,
// which arrive through a descriptor instead of handlers. The options are parsed first, then the
// door directory is prepared, and only then does the host listen. An accepted caller gets the
// lowest free node and a drop file, and a forked child turns itself into the door with the
// caller's socket. The map of running doors links the two halves of the loop: accepting adds a pid
// with its node, and reaping removes it, which frees the node.
struct Options {
  int port = 2323;
  fs::path door = ".";
  fs::path program;
  DropKind drop = DropKind::kDoor32;
  std::string user;  // empty: "Guest" and the node
  int minutes = 60;
  int nodes = 8;
  bool once = false;
  bool utf8 = false;
};

void PrintUsage(std::FILE* out) {
  std::fprintf(out,
               "usage: pip-rush-host [--port N] [--door DIR] [--program PATH]\n"
               "                     [--drop door32|doorsys] [--user NAME] [--minutes N]\n"
               "                     [--nodes N] [--utf8] [--once]\n");
}

[[noreturn]] void Usage(const char* why) {
  std::fprintf(stderr, "pip-rush-host: %s\n", why);
  PrintUsage(stderr);
  std::exit(2);
}

// The whole word must be a number: 12x stops at the x and is refused. The empty word needs its own
// test, because strtol then leaves end on the terminator as it does after a good number. A value
// too large for long is clamped to its limit and fails the range test.
int NumberOption(const char* text, int low, int high, const char* name) {
  char* end = nullptr;
  const long value = std::strtol(text, &end, 10);
  if (*text == '\0' || *end != '\0' || value < low || value > high)
    Usage((std::string(name) + " wants a number from " + std::to_string(low) + " to " +
           std::to_string(high))
              .c_str());
  return static_cast<int>(value);
}

// The door binary beside the host's own.
fs::path DefaultProgram() {
  std::error_code error;
  const fs::path self = fs::read_symlink("/proc/self/exe", error);
  return error ? fs::path("pip-rush") : self.parent_path() / "pip-rush";
}

Options ParseOptions(int argc, char** argv) {
  Options options;
  options.program = DefaultProgram();
  for (int i = 1; i < argc; ++i) {
    const std::string word = argv[i];
    // Steps i past the value, so the loop does not read it as an option. The next word is taken
    // whatever it looks like, even if it starts with dashes.
    auto value = [&]() -> const char* {
      if (i + 1 >= argc) Usage((word + " wants a value").c_str());
      return argv[++i];
    };
    if (word == "--help" || word == "-h") {
      PrintUsage(stdout);
      std::exit(0);
    }
    if (word == "--port")
      options.port = NumberOption(value(), 0, 65535, "--port");
    else if (word == "--door")
      options.door = value();
    else if (word == "--program")
      options.program = value();
    else if (word == "--user")
      options.user = value();
    else if (word == "--minutes")
      options.minutes = NumberOption(value(), 1, 999, "--minutes");
    else if (word == "--nodes")
      options.nodes = NumberOption(value(), 1, 99, "--nodes");
    else if (word == "--once")
      options.once = true;
    else if (word == "--utf8")
      options.utf8 = true;
    else if (word == "--drop") {
      const std::string kind = value();
      if (kind == "door32")
        options.drop = DropKind::kDoor32;
      else if (kind == "doorsys")
        options.drop = DropKind::kDoorSys;
      else
        Usage("--drop is door32 or doorsys");
    } else {
      Usage(("unknown option " + word).c_str());
    }
  }
  // The door starts in its own directory: a relative path would be taken from there.
  options.program = fs::absolute(options.program);
  return options;
}

// The door directory's configuration is the host's: written when missing, rewritten when the
// host wrote it, and a sysop's own is never touched.
void PrepareDoorDirectory(const Options& options) {
  if (!fs::is_directory(options.door)) Usage(("no directory " + options.door.string()).c_str());
  const fs::path config = options.door / "PIP-RUSH.CFG";
  // Must come before the write below, which would otherwise replace a sysop's configuration.
  if (const auto text = ReadHostFile(config); text && !IsHostConfig(*text)) {
    std::fprintf(stderr,
                 "pip-rush-host: %s is not the host's own configuration; give the host a door "
                 "directory of its own (--door)\n",
                 config.c_str());
    std::exit(1);
  }
  // Written on every start because the text depends on the drop file kind, so a changed --drop
  // takes effect.
  if (!WriteHostFile(config, HostConfigText(options.drop))) {
    std::fprintf(stderr, "pip-rush-host: cannot write %s\n", config.c_str());
    std::exit(1);
  }
  // Tested before listening; otherwise a wrong path would show up only once a caller had connected
  // and his child failed to start the door.
  if (access(options.program.c_str(), X_OK) != 0) {
    std::fprintf(stderr, "pip-rush-host: no door program at %s (--program)\n",
                 options.program.c_str());
    std::exit(1);
  }
}

// Returns a listening socket bound to the loopback address, or -1. Close-on-exec keeps the doors
// from inheriting it, since a running door would otherwise hold the port after the host has ended.
int Listen(int port) {
  const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return -1;
  const int yes = 1;
  // Lets a restarted host take the port again while connections of the previous run are still in
  // TIME_WAIT.
  setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(static_cast<uint16_t>(port));
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || listen(fd, 8) != 0) {
    close(fd);
    return -1;
  }
  return fd;
}

// Asks the socket itself, because with --port 0 the system picks the port and the option still
// says 0.
int BoundPort(int fd) {
  sockaddr_in address{};
  socklen_t size = sizeof address;
  getsockname(fd, reinterpret_cast<sockaddr*>(&address), &size);
  return ntohs(address.sin_port);
}

// A best effort: the callers of this function close the connection right afterwards, so a failed
// or partial send changes nothing. MSG_NOSIGNAL keeps a caller who has hung up from raising
// SIGPIPE.
void Tell(int fd, const char* text) {
  ssize_t ignored = send(fd, text, std::strlen(text), MSG_NOSIGNAL);
  (void)ignored;
}

// In the child: the caller's socket where the drop file says, the node in the environment,
// the door directory as the working directory, a session of its own.
[[noreturn]] void ExecDoor(const Options& options, int caller, int node, const sigset_t& oldMask) {
  // A signal mask survives exec. Without this the door would start with SIGINT, SIGTERM and
  // SIGCHLD blocked, as the host has them.
  sigprocmask(SIG_SETMASK, &oldMask, nullptr);
  // Takes the door out of the terminal's foreground group, so a Ctrl-C meant for the host does not
  // end the running games.
  setsid();
  const int null = open("/dev/null", O_RDONLY);
  if (options.drop == DropKind::kDoor32) {
    dup2(null, 0);
    // The copy made by dup2 does not carry the close-on-exec flag, so it stays open in the door
    // while the accepted descriptor closes. Output and errors still go where the host's go.
    dup2(caller, kDoor32Descriptor);
  } else {
    dup2(caller, 0);
    // Standard error is left alone, so the door's error output does not reach the caller.
    dup2(caller, 1);
  }
  // From here on relative paths are taken from the door directory, which is why the program's path
  // was made absolute earlier. _exit leaves without flushing the stdio buffers copied from the
  // host.
  if (chdir(options.door.c_str()) != 0) _exit(126);
  setenv(kNodeVariable, std::to_string(node).c_str(), 1);
  const std::string program = options.program.string();
  // Without --utf8 the first null pointer already ends the argument list, and the second is simply
  // not reached.
  execl(program.c_str(), program.c_str(), options.utf8 ? "UTF8" : static_cast<char*>(nullptr),
        static_cast<char*>(nullptr));
  std::fprintf(stderr, "pip-rush-host: cannot start %s: %s\n", program.c_str(),
               std::strerror(errno));
  _exit(127);
}

class Host {
 public:
  explicit Host(Options options) : options_(std::move(options)) {}

  int Run() {
    PrepareDoorDirectory(options_);
    sigset_t mask;
    sigemptyset(&mask);
    for (int sig : {SIGCHLD, SIGINT, SIGTERM}) sigaddset(&mask, sig);
    // Blocked before the signal descriptor is made, so that these signals wait to be read from it
    // and don't take their default action. The previous mask is kept for the children.
    sigprocmask(SIG_BLOCK, &mask, &oldMask_);
    signal(SIGPIPE, SIG_IGN);
    const int signals = signalfd(-1, &mask, SFD_CLOEXEC);
    listener_ = Listen(options_.port);
    if (listener_ < 0 || signals < 0) {
      std::fprintf(stderr, "pip-rush-host: cannot listen on 127.0.0.1:%d: %s\n", options_.port,
                   std::strerror(errno));
      return 1;
    }
    std::printf("Listening on 127.0.0.1:%d (%s) for the door in %s\n", BoundPort(listener_),
                DropFileName(options_.drop).c_str(), options_.door.c_str());
    std::printf("Play with: telnet -8 localhost %d\n", BoundPort(listener_));
    for (;;) {
      pollfd fds[2] = {{signals, POLLIN, 0}, {listener_, POLLIN, 0}};
      // Waits without a time limit. Once --once has closed the listener, only the signal
      // descriptor is polled, and the second entry's revents stays zero.
      if (poll(fds, listener_ >= 0 ? 2 : 1, -1) < 0 && errno != EINTR) return 1;
      if (fds[0].revents & POLLIN) {
        signalfd_siginfo info{};
        // SIGINT or SIGTERM ends the host at once, without waiting for its doors; SIGCHLD goes on
        // to the reaping below.
        if (read(signals, &info, sizeof info) == sizeof info && info.ssi_signo != SIGCHLD) {
          std::printf("Stopped; running doors go on with their callers.\n");
          return 0;
        }
        Reap();
        // The closed listener shows that the one caller was taken, and the empty map that his door
        // has ended. Testing only the map would also end the host before anyone had called.
        if (options_.once && listener_ < 0 && doors_.empty()) return 0;
      }
      if (listener_ >= 0 && (fds[1].revents & POLLIN)) Accept();
    }
  }

 private:
  // The lowest number that no running door holds: with nodes 1 and 3 in use it gives 2. Returns no
  // value when all are taken.
  std::optional<int> FreeNode() const {
    for (int node = 1; node <= options_.nodes; ++node) {
      bool taken = false;
      for (const auto& [pid, running] : doors_) taken = taken || running == node;
      if (!taken) return node;
    }
    return std::nullopt;
  }

  // Each early return leaves the host ready for the next caller. The drop file is written before
  // the fork, so it is in place when the door starts.
  void Accept() {
    sockaddr_in peer{};
    socklen_t size = sizeof peer;
    const int caller = accept4(listener_, reinterpret_cast<sockaddr*>(&peer), &size, SOCK_CLOEXEC);
    if (caller < 0) return;
    const std::optional<int> node = FreeNode();
    if (!node) {
      Tell(caller, "All nodes are busy: call again later.\r\n");
      close(caller);
      return;
    }
    if (!WriteDropFile(*node)) {
      Tell(caller, "The host cannot write the drop file.\r\n");
      close(caller);
      return;
    }
    const pid_t pid = fork();
    if (pid == 0) ExecDoor(options_, caller, *node, oldMask_);
    // The child has its own copy. If the host kept this one open, the caller's line would not drop
    // when the door ends.
    close(caller);
    if (pid < 0) return;
    // A door that ends before this line is not missed: reaping runs only from the same loop, after
    // this function has returned.
    doors_[pid] = *node;
    std::printf("Node %d: caller from %s:%d, door pid %d\n", *node, inet_ntoa(peer.sin_addr),
                ntohs(peer.sin_port), static_cast<int>(pid));
    // Reached only after a successful fork, so a busy node, a failed drop file or a failed fork
    // leaves the listener open for another try.
    if (options_.once) {
      close(listener_);
      listener_ = -1;
    }
  }

  // Makes the node's directory if needed and writes the drop file into it; false if either fails.
  // Without --user, node 3 gets the name Guest 3.
  bool WriteDropFile(int node) {
    const fs::path directory = options_.door / NodeDirectory(node);
    std::error_code error;
    // Its return value is false for a directory that already exists, so success is judged by the
    // error code alone.
    fs::create_directories(directory, error);
    const HostCaller caller{
        .name = options_.user.empty() ? "Guest " + std::to_string(node) : options_.user,
        .node = node,
        .minutes = options_.minutes,
        .speed = "38400"};
    return !error &&
           WriteHostFile(directory / DropFileName(options_.drop), DropFileText(options_.drop, caller));
  }

  void Reap() {
    int status = 0;
    // Several doors that end close together may raise a single SIGCHLD, so this goes on until
    // waitpid has no ended child left. WNOHANG keeps it from waiting for doors still in play.
    for (pid_t pid; (pid = waitpid(-1, &status, WNOHANG)) > 0;) {
      const auto door = doors_.find(pid);
      if (door == doors_.end()) continue;
      if (WIFEXITED(status))
        std::printf("Node %d: door ended, exit status %d\n", door->second, WEXITSTATUS(status));
      else
        std::printf("Node %d: door killed by signal %d\n", door->second, WTERMSIG(status));
      doors_.erase(door);
    }
  }

  Options options_;
  sigset_t oldMask_{};
  // -1 before listening starts and again after --once has taken its caller; the loop tests for
  // this.
  int listener_ = -1;
  std::map<pid_t, int> doors_;  // pid, node
};

}  // namespace

int main(int argc, char** argv) {
  // Line buffering makes the port and node messages appear at once even when the output goes to a
  // pipe or a file, where full buffering is usual.
  setvbuf(stdout, nullptr, _IOLBF, 0);
  return Host(ParseOptions(argc, argv)).Run();
}
