#include "door/port_setting.h"

#include <cctype>
#include <cstdint>
#include <string>

#include "door/numbers.h"
#include "door/text.h"

namespace pr {

namespace {

constexpr std::string_view kDevDir = "/dev/";
constexpr std::string_view kPtsDir = "pts/";

bool AllDigits(std::string_view s) {
  if (s.empty() || s.size() > 9) return false;
  for (char c : s)
    if (!std::isdigit(static_cast<unsigned char>(c))) return false;
  return true;
}

// The setting begins with a number as the configuration reads one: decimal digits (a sign or
// a point may come first) or "&H" and hexadecimal digits. "COM2" or a blank line does not.
bool StartsWithNumber(std::string_view s) {
  const auto digitAt = [&](size_t i) {
    return i < s.size() && std::isdigit(static_cast<unsigned char>(s[i]));
  };
  if (s.size() > 2 && s[0] == '&' && (s[1] == 'H' || s[1] == 'h'))
    return std::isxdigit(static_cast<unsigned char>(s[2]));
  size_t i = 0;
  if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
  if (i < s.size() && s[i] == '.') ++i;
  return digitAt(i);
}

// A single name under /dev: no way up or into other directories.
bool PlainDeviceName(std::string_view s) {
  if (s.empty() || s == "." || s == "..") return false;
  for (char c : s)
    if (!std::isalnum(static_cast<unsigned char>(c)) && c != '_' && c != '-' && c != '.')
      return false;
  return true;
}

// A pseudo-terminal's slave: "pts/" and its number, nothing else of that directory.
bool PtsName(std::string_view s) {
  return s.rfind(kPtsDir, 0) == 0 && AllDigits(s.substr(kPtsDir.size()));
}

// Where the port part ends: at the first "/" past a device path's own ("/dev/", "pts/").
size_t PortPartEnd(std::string_view setting) {
  size_t from = setting.find_first_not_of(" \t");
  if (from == std::string_view::npos) return std::string_view::npos;
  if (setting.substr(from).rfind(kDevDir, 0) == 0) from += kDevDir.size();
  if (setting.substr(from).rfind(kPtsDir, 0) == 0) from += kPtsDir.size();
  return setting.find('/', from);
}

}  // namespace

PortAndIrq SplitIrqPart(std::string_view setting) {
  const size_t slash = PortPartEnd(setting);
  if (slash == std::string_view::npos) return {std::string(setting), ""};
  return {std::string(setting.substr(0, slash)), std::string(setting.substr(slash + 1))};
}

PortTarget ParsePortSetting(std::string_view portText) {
  const std::string text = Trim(portText);
  const std::string upper = UpperCase(text);
  PortTarget target;
  target.setting = text;
  if (upper == "STDIO") {
    target.kind = PortTarget::Kind::kStdio;
    return target;
  }
  if (const std::string digits = upper.rfind("FD", 0) == 0 ? Trim(upper.substr(2)) : "";
      AllDigits(digits)) {
    target.kind = PortTarget::Kind::kDescriptor;
    target.fd = std::stoi(digits);
    return target;
  }
  // A number is read as every number of the configuration is; 0 opens no port.
  if (StartsWithNumber(text)) {
    const int64_t number = RoundHalfEven(ReadNumber(text));
    if (number == 0) return target;
    static constexpr int64_t kBases[] = {0x3F8, 0x2F8, 0x3E8, 0x2E8};
    for (int i = 0; i < 4; ++i) {
      if (number == i + 1 || number == kBases[i]) {
        target.kind = PortTarget::Kind::kDevice;
        target.device = "ttyS" + std::to_string(i);
        return target;
      }
    }
    // Any other address may be a UART the kernel knows: the serial device list tells.
    target.kind = number > 0 ? PortTarget::Kind::kAddress : PortTarget::Kind::kNoSuchPort;
    target.address = number;
    return target;
  }
  // Anything else names a device, which must exist: a mistyped name fails the start.
  std::string_view name = text;
  if (name.rfind(kDevDir, 0) == 0) name.remove_prefix(kDevDir.size());
  if (PlainDeviceName(name) || PtsName(name)) {
    target.kind = PortTarget::Kind::kDevice;
    target.device = std::string(name);
  } else {
    target.kind = PortTarget::Kind::kNoSuchPort;
  }
  return target;
}

PortTarget ResolvePortAddress(PortTarget port, std::span<const SerialDevice> devices) {
  if (port.kind != PortTarget::Kind::kAddress) return port;
  for (const SerialDevice& device : devices) {
    if (device.ioPort == port.address) {
      port.kind = PortTarget::Kind::kDevice;
      port.device = device.name;
      return port;
    }
  }
  port.kind = PortTarget::Kind::kNoSuchPort;
  return port;
}

PortTarget FossilPort(std::string_view portText) {
  PortTarget port = ParsePortSetting(portText);
  if (port.kind == PortTarget::Kind::kStdio || port.kind == PortTarget::Kind::kDescriptor)
    return port;
  const bool first = RoundHalfEven(ReadNumber(portText)) == 1;
  PortTarget fossil;
  fossil.kind = first ? PortTarget::Kind::kStdio : PortTarget::Kind::kNone;
  fossil.setting = port.setting;
  return fossil;
}

bool IsOwnStandardLine(const PortTarget& port) {
  return port.kind == PortTarget::Kind::kStdio ||
         (port.kind == PortTarget::Kind::kDescriptor && (port.fd == 0 || port.fd == 1));
}

}  // namespace pr
