// The files the test host writes for a door: its own configuration and each caller's drop
// file, as a BBS host writes them.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace pr::host {

// How the host hands the caller over: DOOR32.SYS with the socket as an inherited descriptor,
// or DOOR.SYS with the socket on the door's standard input/output.
enum class DropKind { kDoor32, kDoorSys };

// The environment variable that holds the node number; the configuration's drop-file path
// refers to it.
inline constexpr const char* kNodeVariable = "PR_NODE";
// The descriptor the DOOR32.SYS door finds its caller's socket on.
inline constexpr int kDoor32Descriptor = 3;

struct HostCaller {
  std::string name;
  int node = 1;
  int minutes = 60;
  std::string speed = "38400";
  // DOOR32.SYS's line 2: the descriptor (or, on Windows, the socket handle) of the caller.
  long long descriptor = kDoor32Descriptor;
};

// The drop file's name in the configuration and in the node directory.
std::string DropFileName(DropKind kind);
// The 14 lines of the host's multi-node configuration, CR LF ended.
std::string HostConfigText(DropKind kind);
// The text is a configuration the host wrote (and so may write again).
bool IsHostConfig(std::string_view text);
// The node directory below the door directory, as the configuration names it.
std::string NodeDirectory(int node);
// The drop file for the caller, CR LF ended.
std::string DropFileText(DropKind kind, const HostCaller& caller);

// A file's bytes; nothing when it cannot be read.
std::optional<std::string> ReadHostFile(const std::filesystem::path& path);
// Writes the file whole, beside its place first: a door reading it meanwhile finds the old
// text or the new, never a part. False when it cannot.
bool WriteHostFile(const std::filesystem::path& path, const std::string& text);

}  // namespace pr::host
