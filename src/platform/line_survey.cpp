/*
 * Finds serial ports by reading the kernel's text files under a given root, and classifies
 * inherited descriptors by their file status. The driver list is tried first, and the sysfs
 * directory is read when that list cannot be opened or yields no device. Both routes pass their
 * text through the same number parser and drop entries with no usable I/O port, so a caller gets
 * the same kind of result from either.
 */
#include "platform/line_survey.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <system_error>

namespace pr {

namespace {

// The UART type the kernel gives a port with no UART found behind it.
constexpr std::string_view kUnknownUart = "unknown";
constexpr int kUnknownUartType = 0;

// An empty file gives an empty string; nullopt means it could not be opened. The text is streamed
// to its end because files under /proc report a size of 0.
std::optional<std::string> ReadText(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// The value after "key:" in a line of blank-separated fields.
std::optional<std::string_view> Field(std::string_view line, std::string_view key) {
  size_t at = 0;
  while (at < line.size()) {
    const size_t end = std::min(line.find(' ', at), line.size());
    const std::string_view field = line.substr(at, end - at);
    // The colon must follow the key directly, so "port" does not match "ports:1". The size test
    // comes first and keeps the index within the field.
    if (field.size() > key.size() && field.substr(0, key.size()) == key && field[key.size()] == ':')
      return field.substr(key.size() + 1);
    at = end + 1;
  }
  return std::nullopt;
}

std::optional<int64_t> Number(std::string_view text, int base) {
  // from_chars takes no "0x" prefix itself, and would stop after the 0.
  if (base == 16 && (text.rfind("0x", 0) == 0 || text.rfind("0X", 0) == 0)) text.remove_prefix(2);
  int64_t value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value, base);
  // Text after the digits is ignored, but a missing number, an overflow or a negative value gives
  // nullopt.
  if (error != std::errc() || end == text.data() || value < 0) return std::nullopt;
  return value;
}

std::string Trimmed(std::string_view text) {
  const size_t first = text.find_first_not_of(" \t\r\n");
  if (first == std::string_view::npos) return "";
  const size_t last = text.find_last_not_of(" \t\r\n");
  return std::string(text.substr(first, last - first + 1));
}

std::vector<SerialDevice> ReadSysfsDevices(const std::filesystem::path& root) {
  std::vector<SerialDevice> devices;
  std::error_code error;
  // With the error code, a missing directory gives an empty list instead of an exception.
  for (const auto& entry : std::filesystem::directory_iterator(root / "sys/class/tty", error)) {
    const std::string name = entry.path().filename().string();
    if (name.rfind("ttyS", 0) != 0) continue;
    const auto port = ReadText(entry.path() / "port");
    const auto type = ReadText(entry.path() / "type");
    if (!port || !type) continue;
    const auto ioPort = Number(Trimmed(*port), 16);
    const auto uartType = Number(Trimmed(*type), 10);
    if (!ioPort || *ioPort == 0 || !uartType || *uartType == kUnknownUartType) continue;
    devices.push_back(SerialDevice{.name = name, .ioPort = *ioPort});
  }
  // Directory order is unspecified. The names compare as text, so ttyS10 comes before ttyS2.
  std::sort(devices.begin(), devices.end(),
            [](const SerialDevice& a, const SerialDevice& b) { return a.name < b.name; });
  return devices;
}

}  // namespace

Inherited InspectDescriptor(int fd) {
  // F_GETFD fails on a number that is not open, without touching what lies behind it.
  if (fd < 0 || fcntl(fd, F_GETFD) < 0) return Inherited::kClosed;
  struct stat st {};
  if (fstat(fd, &st) != 0) return Inherited::kClosed;
  if (S_ISSOCK(st.st_mode)) return Inherited::kSocket;
  if (S_ISFIFO(st.st_mode)) return Inherited::kPipe;
  if (isatty(fd)) return Inherited::kTerminal;
  return Inherited::kOther;
}

std::vector<SerialDevice> ParseSerialDriverList(std::string_view text) {
  std::vector<SerialDevice> devices;
  std::istringstream lines{std::string(text)};
  std::string line;
  while (std::getline(lines, line)) {
    const size_t colon = line.find(':');
    if (colon == std::string::npos) continue;
    const auto index = Number(Trimmed(std::string_view(line).substr(0, colon)), 10);
    const auto uart = Field(line, "uart");
    const auto port = Field(line, "port");
    // A heading line drops out here, since the text before its colon is no number. The views point
    // into line and hold only until the next getline.
    if (!index || !uart || !port || *uart == kUnknownUart) continue;
    const auto ioPort = Number(*port, 16);
    if (!ioPort || *ioPort == 0) continue;
    devices.push_back(SerialDevice{.name = "ttyS" + std::to_string(*index), .ioPort = *ioPort});
  }
  return devices;
}

std::vector<SerialDevice> ReadSerialDevices(const std::filesystem::path& root) {
  if (const auto list = ReadText(root / "proc/tty/driver/serial")) {
    if (auto devices = ParseSerialDriverList(*list); !devices.empty()) return devices;
  }
  return ReadSysfsDevices(root);
}

}  // namespace pr
