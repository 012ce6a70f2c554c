// pip-rush-host.exe: a small Windows BBS host for trying the Windows door. It listens on
// 127.0.0.1, accepts one caller, writes DOOR32.SYS (comm type 2) with the caller's socket
// handle in the node's directory and starts the door there with that handle inherited, as the
// Windows hosts that pass a socket handle do; it waits for the door to end and ends with its
// exit status:
//   pip-rush-host.exe [--port N] [--door DIR] [--program PATH] [--user NAME] [--node N]
//                     [--minutes N]
// --port 0 takes any free port; the port taken is printed on the first line.
#include <winsock2.h>
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include "host_files.h"

namespace fs = std::filesystem;
using namespace pr::host;

namespace {

struct Options {
  int port = 2323;
  fs::path door = ".";
  fs::path program = "pip-rush.exe";
  std::string user;  // empty: "Guest" and the node
  int node = 1;
  int minutes = 60;
};

[[noreturn]] void Usage(const std::string& why) {
  std::fprintf(stderr,
               "pip-rush-host: %s\n"
               "usage: pip-rush-host.exe [--port N] [--door DIR] [--program PATH] [--user NAME]\n"
               "                         [--node N] [--minutes N]\n",
               why.c_str());
  std::exit(2);
}

int NumberOption(const char* text, int low, int high, const std::string& name) {
  char* end = nullptr;
  const long value = std::strtol(text, &end, 10);
  if (*text == '\0' || *end != '\0' || value < low || value > high)
    Usage(name + " wants a number from " + std::to_string(low) + " to " + std::to_string(high));
  return static_cast<int>(value);
}

Options ParseOptions(int argc, char** argv) {
  Options options;
  for (int i = 1; i < argc; ++i) {
    const std::string word = argv[i];
    auto value = [&]() -> const char* {
      if (i + 1 >= argc) Usage(word + " wants a value");
      return argv[++i];
    };
    if (word == "--port")
      options.port = NumberOption(value(), 0, 65535, word);
    else if (word == "--door")
      options.door = value();
    else if (word == "--program")
      options.program = value();
    else if (word == "--user")
      options.user = value();
    else if (word == "--node")
      options.node = NumberOption(value(), 1, 99, word);
    else if (word == "--minutes")
      options.minutes = NumberOption(value(), 1, 999, word);
    else
      Usage("unknown option " + word);
  }
  // The door starts in its own directory: a relative path would be taken from there.
  options.program = fs::absolute(options.program);
  options.door = fs::absolute(options.door);
  return options;
}

// The door directory's configuration is the host's: written when missing, and a sysop's own
// is never touched. Two hosts may serve one directory at once: the same text is left.
void PrepareDoorDirectory(const Options& options) {
  if (!fs::is_directory(options.door)) Usage("no directory " + options.door.string());
  const fs::path config = options.door / "PIP-RUSH.CFG";
  const auto text = ReadHostFile(config);
  if (text && !IsHostConfig(*text)) {
    std::fprintf(stderr, "pip-rush-host: %s is not the host's own configuration\n",
                 config.string().c_str());
    std::exit(1);
  }
  const std::string ours = HostConfigText(DropKind::kDoor32);
  if (text != ours && !WriteHostFile(config, ours)) {
    std::fprintf(stderr, "pip-rush-host: cannot write %s\n", config.string().c_str());
    std::exit(1);
  }
  if (!fs::is_regular_file(options.program)) {
    std::fprintf(stderr, "pip-rush-host: no door program at %s (--program)\n",
                 options.program.string().c_str());
    std::exit(1);
  }
}

// The listening socket, never inherited by the door.
SOCKET Listen(int port) {
  const SOCKET s = WSASocketW(AF_INET, SOCK_STREAM, IPPROTO_TCP, nullptr, 0,
                              WSA_FLAG_OVERLAPPED | WSA_FLAG_NO_HANDLE_INHERIT);
  if (s == INVALID_SOCKET) return s;
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(static_cast<u_short>(port));
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (bind(s, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
      listen(s, 4) != 0) {
    closesocket(s);
    return INVALID_SOCKET;
  }
  return s;
}

int BoundPort(SOCKET s) {
  sockaddr_in address{};
  int size = sizeof address;
  getsockname(s, reinterpret_cast<sockaddr*>(&address), &size);
  return ntohs(address.sin_port);
}

std::wstring Wide(const std::string& text) {
  std::wstring wide(text.size() + 1, L'\0');
  const int n = MultiByteToWideChar(CP_UTF8, 0, text.c_str(), -1, wide.data(),
                                    static_cast<int>(wide.size()));
  wide.resize(n > 0 ? static_cast<size_t>(n - 1) : 0);
  return wide;
}

// Starts the door in its directory with the caller's socket inherited and the node in its
// environment; the door's exit status, or -1 when it could not start.
int RunDoor(const Options& options, SOCKET caller) {
  if (!SetHandleInformation(reinterpret_cast<HANDLE>(caller), HANDLE_FLAG_INHERIT,
                            HANDLE_FLAG_INHERIT))
    return -1;
  SetEnvironmentVariableW(Wide(kNodeVariable).c_str(), std::to_wstring(options.node).c_str());
  std::wstring command = L"\"" + options.program.wstring() + L"\"";
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process{};
  const std::wstring directory = options.door.wstring();
  if (!CreateProcessW(options.program.wstring().c_str(), command.data(), nullptr, nullptr, TRUE,
                      0, nullptr, directory.c_str(), &startup, &process)) {
    std::fprintf(stderr, "pip-rush-host: cannot start %s: error %lu\n",
                 options.program.string().c_str(), GetLastError());
    return -1;
  }
  CloseHandle(process.hThread);
  std::printf("Node %d: door pid %lu\n", options.node, process.dwProcessId);
  WaitForSingleObject(process.hProcess, INFINITE);
  DWORD status = 0;
  GetExitCodeProcess(process.hProcess, &status);
  CloseHandle(process.hProcess);
  return static_cast<int>(status);
}

int Serve(const Options& options) {
  PrepareDoorDirectory(options);
  const SOCKET listener = Listen(options.port);
  if (listener == INVALID_SOCKET) {
    std::fprintf(stderr, "pip-rush-host: cannot listen on 127.0.0.1:%d\n", options.port);
    return 1;
  }
  std::printf("Listening on 127.0.0.1:%d (DOOR32.SYS) for the door in %s\n",
              BoundPort(listener), options.door.string().c_str());
  // A socket made by accept is inheritable unless said otherwise: the door gets this one.
  const SOCKET caller = accept(listener, nullptr, nullptr);
  closesocket(listener);
  if (caller == INVALID_SOCKET) return 1;
  const fs::path directory = options.door / NodeDirectory(options.node);
  std::error_code error;
  fs::create_directories(directory, error);
  const HostCaller who{
      .name = options.user.empty() ? "Guest " + std::to_string(options.node) : options.user,
      .node = options.node,
      .minutes = options.minutes,
      .speed = "38400",
      .descriptor = static_cast<long long>(caller)};
  if (error || !WriteHostFile(directory / DropFileName(DropKind::kDoor32),
                          DropFileText(DropKind::kDoor32, who))) {
    static constexpr char kNoDrop[] = "The host cannot write the drop file.\r\n";
    send(caller, kNoDrop, sizeof kNoDrop - 1, 0);
    closesocket(caller);
    return 1;
  }
  const int status = RunDoor(options, caller);
  // The door has given the line back: the host hangs up.
  shutdown(caller, SD_BOTH);
  closesocket(caller);
  if (status < 0) return 1;
  std::printf("Node %d: door ended, exit status %d\n", options.node, status);
  return status;
}

}  // namespace

int main(int argc, char** argv) {
  setvbuf(stdout, nullptr, _IONBF, 0);
  const Options options = ParseOptions(argc, argv);
  WSADATA data;
  if (WSAStartup(MAKEWORD(2, 2), &data) != 0) return 1;
  const int status = Serve(options);
  WSACleanup();
  return status;
}
