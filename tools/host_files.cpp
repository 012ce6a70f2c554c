#include "host_files.h"

#include <fstream>
#include <sstream>
#include <vector>

namespace pr::host {

namespace {

// The comment line of the host's configuration (the menu shows it), which marks it as the host's.
constexpr std::string_view kHostComment = "The Pip-Rush test host: have fun shutting the box!";

std::string CrLf(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) text += line + "\r\n";
  return text;
}

// DOOR32.SYS: comm type 2 (telnet), the caller's descriptor, the speed, the BBS, the record number,
// the real name, the alias, the security level, minutes left, emulation 1 (ANSI), the node.
std::vector<std::string> Door32Lines(const HostCaller& caller) {
  return {"2",
          std::to_string(caller.descriptor),
          caller.speed,
          "Pip-Rush Test Host",
          std::to_string(caller.node),
          caller.name,
          caller.name,
          "10",
          std::to_string(caller.minutes),
          "1",
          std::to_string(caller.node)};
}

// DOOR.SYS of 52 lines for a remote colour caller on "COM1:".
std::vector<std::string> DoorSysLines(const HostCaller& caller) {
  std::vector<std::string> lines(52, "0");
  lines[0] = "COM1:";
  lines[1] = caller.speed;
  lines[2] = "8";
  lines[3] = std::to_string(caller.node);
  lines[4] = caller.speed;
  for (size_t i = 5; i <= 8; ++i) lines[i] = "Y";
  lines[9] = caller.name;
  lines[10] = "Localhost";
  lines[17] = std::to_string(caller.minutes * 60);
  lines[18] = std::to_string(caller.minutes);
  lines[19] = "GR";
  lines[20] = "23";
  lines[35] = caller.name;
  return lines;
}

}  // namespace

std::string DropFileName(DropKind kind) {
  return kind == DropKind::kDoor32 ? "DOOR32.SYS" : "DOOR.SYS";
}

std::string HostConfigText(DropKind kind) {
  return CrLf({"STDIO", "Y", "Pip-Rush Test Host", "Test Sysop", DropFileName(kind),
               std::string("nodes/node%") + kNodeVariable + "%/", "LOG", "PIPBULL.ASC",
               "PIPBULL.ANS", "Test Host", std::string(kHostComment), "3", "2", "20"});
}

bool IsHostConfig(std::string_view text) { return text.find(kHostComment) != std::string::npos; }

std::string NodeDirectory(int node) { return "nodes/node" + std::to_string(node); }

std::string DropFileText(DropKind kind, const HostCaller& caller) {
  return CrLf(kind == DropKind::kDoor32 ? Door32Lines(caller) : DoorSysLines(caller));
}

std::optional<std::string> ReadHostFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

bool WriteHostFile(const std::filesystem::path& path, const std::string& text) {
  const std::filesystem::path partial = path.string() + ".new";
  {
    std::ofstream out(partial, std::ios::binary | std::ios::trunc);
    if (!(out << text) || !out.flush()) return false;
  }
  std::error_code error;
  std::filesystem::rename(partial, path, error);
  return !error;
}

}  // namespace pr::host
