/*
 * Reads a port setting by trying its forms in a fixed order: STDIO, FD with a number, a port
 * number or base address, and last a device name. The first form that fits decides, and a number
 * other than 0 never goes on to be tried as a name. Nothing here checks that the device or
 * descriptor exists.
 */
#include "platform/port_setting.h"

#include <cctype>
#include <cmath>
#include <cstdint>

namespace pr {

namespace {

std::string_view Trim(std::string_view s) {
  while (!s.empty() && std::isspace(static_cast<unsigned char>(s.front()))) s.remove_prefix(1);
  while (!s.empty() && std::isspace(static_cast<unsigned char>(s.back()))) s.remove_suffix(1);
  return s;
}

std::string Upper(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return out;
}

// The leading number of the text as the configuration reads numbers: decimal (a fraction
// to the nearest, halves to even) or "&H" and hexadecimal digits; 0 when there is none.
int64_t LeadingNumber(std::string_view s) {
  if (s.size() >= 2 && s[0] == '&' && (s[1] == 'H' || s[1] == 'h')) {
    int64_t value = 0;
    for (size_t i = 2; i < s.size() && std::isxdigit(static_cast<unsigned char>(s[i])); ++i) {
      value = value * 16 + (std::isdigit(static_cast<unsigned char>(s[i]))
                                ? s[i] - '0'
                                : std::toupper(static_cast<unsigned char>(s[i])) - 'A' + 10);
      // Stops while the value still fits, before a long row of digits can overflow it. It is
      // already larger than any standard base, so the setting ends as kNoSuchPort.
      if (value > 0xFFFFFFFF) return value;
    }
    return value;
  }
  double value = 0;
  size_t i = 0;
  for (; i < s.size() && std::isdigit(static_cast<unsigned char>(s[i])); ++i)
    value = value * 10 + (s[i] - '0');
  if (i < s.size() && s[i] == '.') {
    double scale = 0.1;
    for (++i; i < s.size() && std::isdigit(static_cast<unsigned char>(s[i])); ++i, scale /= 10)
      value += (s[i] - '0') * scale;
  }
  // Converting a double too large for int64_t is undefined, so the value is capped before the
  // cast.
  if (value > 1e12) return static_cast<int64_t>(1e12);
  // In the default rounding mode "2.5" becomes 2, which selects ttyS1.
  return static_cast<int64_t>(std::nearbyint(value));
}

bool AllDigits(std::string_view s) {
  // Nine digits at most keep the later std::stoi within the range of int.
  if (s.empty() || s.size() > 9) return false;
  for (char c : s)
    if (!std::isdigit(static_cast<unsigned char>(c))) return false;
  return true;
}

// A single name under /dev: no way up or into other directories.
bool PlainDeviceName(std::string_view s) {
  if (s.empty() || s == "." || s == "..") return false;
  for (char c : s)
    if (!std::isalnum(static_cast<unsigned char>(c)) && c != '_' && c != '-' && c != '.')
      return false;
  return true;
}

}  // namespace

PortTarget ParsePortSetting(std::string_view portText) {
  const std::string_view text = Trim(portText);
  const std::string upper = Upper(text);
  PortTarget target;
  if (upper == "STDIO") {
    target.kind = PortTarget::Kind::kStdio;
    return target;
  }
  // Blanks may stand between the two parts: "fd 3" gives descriptor 3. Without digits, as in
  // "fdx", the text goes on to the later forms.
  if (upper.rfind("FD", 0) == 0 && AllDigits(Trim(std::string_view(upper).substr(2)))) {
    target.kind = PortTarget::Kind::kDescriptor;
    target.fd = std::stoi(std::string(Trim(std::string_view(upper).substr(2))));
    return target;
  }
  const int64_t number = LeadingNumber(text);
  if (number != 0) {
    static constexpr int64_t kBases[] = {0x3F8, 0x2F8, 0x3E8, 0x2E8};
    for (int i = 0; i < 4; ++i) {
      // Port numbers count from 1 and ttyS names from 0. "&H2F8" reads as 760, matches kBases[1]
      // and gives ttyS1, just as "2" does.
      if (number == i + 1 || number == kBases[i]) {
        target.kind = PortTarget::Kind::kDevice;
        target.device = "ttyS" + std::to_string(i);
        return target;
      }
    }
    target.kind = PortTarget::Kind::kNoSuchPort;
    return target;
  }
  // Taken from text and not from upper, because names under /dev are case-sensitive.
  std::string_view name = text;
  if (name.rfind("/dev/", 0) == 0) name.remove_prefix(5);
  if (PlainDeviceName(name)) {
    target.kind = PortTarget::Kind::kDevice;
    target.device = std::string(name);
    target.named = true;
  }
  return target;
}

}  // namespace pr
