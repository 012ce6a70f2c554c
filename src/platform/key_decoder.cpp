#include "platform/key_decoder.h"

#include <cstdint>
#include <optional>
#include <vector>

#include "platform/console.h"
#include "platform/cp437.h"

namespace pr {

namespace {

constexpr char kEsc = 0x1B;
constexpr size_t kLongestSequence = 24;

enum Key { kUp, kDown, kLeft, kRight, kHome, kEnd, kPgUp, kPgDn, kIns, kDel, kKeyCount };
enum Modifier { kPlain, kCtrl, kAlt };

// PC scan codes of the cursor and editing keys: plain, with Ctrl, with Alt.
constexpr uint8_t kCursorScan[kKeyCount][3] = {
    {0x48, 0x8D, 0x98}, {0x50, 0x91, 0xA0}, {0x4B, 0x73, 0x9B}, {0x4D, 0x74, 0x9D},
    {0x47, 0x77, 0x97}, {0x4F, 0x75, 0x9F}, {0x49, 0x84, 0x99}, {0x51, 0x76, 0xA1},
    {0x52, 0x92, 0xA2}, {0x53, 0x93, 0xA3},
};

// PC scan codes of F1-F12: plain, Shift, Ctrl, Alt.
constexpr uint8_t kFunctionScan[12][4] = {
    {0x3B, 0x54, 0x5E, 0x68}, {0x3C, 0x55, 0x5F, 0x69}, {0x3D, 0x56, 0x60, 0x6A},
    {0x3E, 0x57, 0x61, 0x6B}, {0x3F, 0x58, 0x62, 0x6C}, {0x40, 0x59, 0x63, 0x6D},
    {0x41, 0x5A, 0x64, 0x6E}, {0x42, 0x5B, 0x65, 0x6F}, {0x43, 0x5C, 0x66, 0x70},
    {0x44, 0x5D, 0x67, 0x71}, {0x85, 0x87, 0x89, 0x8B}, {0x86, 0x88, 0x8A, 0x8C},
};

// PC scan codes of Alt with the letters A-Z.
constexpr uint8_t kAltLetterScan[26] = {
    0x1E, 0x30, 0x2E, 0x20, 0x12, 0x21, 0x22, 0x23, 0x17, 0x24, 0x25, 0x26, 0x32,
    0x31, 0x18, 0x19, 0x10, 0x13, 0x1F, 0x14, 0x16, 0x2F, 0x11, 0x2D, 0x15, 0x2C,
};

std::string Scan(uint8_t code) { return ExtendedKey(static_cast<char>(code)); }

// The modifier of an xterm parameter (2 Shift, 3 Alt, 5 Ctrl...); Shift alone changes
// nothing a PC keyboard reports for these keys. Other combinations are not PC keys.
std::optional<Modifier> CursorModifier(int param) {
  switch (param) {
    case 1:
    case 2: return kPlain;
    case 3: return kAlt;
    case 5: return kCtrl;
    default: return std::nullopt;
  }
}

std::string CursorKey(Key key, int param) {
  auto mod = CursorModifier(param);
  return mod ? Scan(kCursorScan[key][*mod]) : "";
}

std::string FunctionKey(int number, int param) {
  int column;
  switch (param) {
    case 1: column = 0; break;
    case 2: column = 1; break;
    case 5: column = 2; break;
    case 3: column = 3; break;
    default: return "";
  }
  return Scan(kFunctionScan[number - 1][column]);
}

// The numbers of a parameter string ("1;5"); an empty field counts as 1.
std::vector<int> Params(std::string_view text) {
  std::vector<int> out{0};
  bool any = false;
  for (char c : text) {
    if (c == ';') {
      out.push_back(0);
    } else if (c >= '0' && c <= '9') {
      if (out.back() < 10000) out.back() = out.back() * 10 + (c - '0');
      any = true;
    }
  }
  for (int& p : out)
    if (p == 0) p = 1;
  if (!any && out.size() == 1) out[0] = 1;
  return out;
}

// CSI sequences: ESC [ params final.
std::string CsiKey(std::string_view params, char final) {
  for (char c : params)
    if (!(c >= '0' && c <= '9') && c != ';') return "";  // private or unknown forms
  const std::vector<int> p = Params(params);
  const int first = p[0];
  const int mod = p.size() > 1 ? p[1] : 1;
  // "ESC [ 5 D" of older terminals puts the modifier first.
  const int arrowMod = p.size() > 1 ? p[1] : (params.empty() ? 1 : first);
  switch (final) {
    case 'A': return CursorKey(kUp, arrowMod);
    case 'B': return CursorKey(kDown, arrowMod);
    case 'C': return CursorKey(kRight, arrowMod);
    case 'D': return CursorKey(kLeft, arrowMod);
    case 'H': return CursorKey(kHome, arrowMod);
    case 'F': return CursorKey(kEnd, arrowMod);
    case 'P': return FunctionKey(1, arrowMod);
    case 'Q': return FunctionKey(2, arrowMod);
    case 'R': return FunctionKey(3, arrowMod);
    case 'S': return FunctionKey(4, arrowMod);
    case 'Z': return Scan(0x0F);  // Shift-Tab
    case 'a': return CursorKey(kUp, 1);  // rxvt Shift forms
    case 'b': return CursorKey(kDown, 1);
    case 'c': return CursorKey(kRight, 1);
    case 'd': return CursorKey(kLeft, 1);
    case '~':
    case '^':  // rxvt: Ctrl
    case '$': {  // rxvt: Shift
      const int m = final == '^' ? 5 : final == '$' ? 2 : mod;
      switch (first) {
        case 1:
        case 7: return CursorKey(kHome, m);
        case 2: return CursorKey(kIns, m);
        case 3: return CursorKey(kDel, m);
        case 4:
        case 8: return CursorKey(kEnd, m);
        case 5: return CursorKey(kPgUp, m);
        case 6: return CursorKey(kPgDn, m);
        case 11: case 12: case 13: case 14: case 15: return FunctionKey(first - 10, m);
        case 17: case 18: case 19: case 20: case 21: return FunctionKey(first - 11, m);
        case 23: case 24: return FunctionKey(first - 12, m);
        default: return "";
      }
    }
    default: return "";
  }
}

// SS3 sequences: ESC O final (application cursor and keypad modes, F1-F4).
std::string Ss3Key(std::string_view params, char final) {
  const int mod = params.empty() ? 1 : Params(params).back();
  switch (final) {
    case 'A': return CursorKey(kUp, mod);
    case 'B': return CursorKey(kDown, mod);
    case 'C': return CursorKey(kRight, mod);
    case 'D': return CursorKey(kLeft, mod);
    case 'H': return CursorKey(kHome, mod);
    case 'F': return CursorKey(kEnd, mod);
    case 'P': return FunctionKey(1, mod);
    case 'Q': return FunctionKey(2, mod);
    case 'R': return FunctionKey(3, mod);
    case 'S': return FunctionKey(4, mod);
    case 'a': return CursorKey(kUp, 5);  // rxvt Ctrl forms
    case 'b': return CursorKey(kDown, 5);
    case 'c': return CursorKey(kRight, 5);
    case 'd': return CursorKey(kLeft, 5);
    case 'M': return "\r";  // keypad Enter
    default: break;
  }
  if (params.empty()) {
    if (final >= 'p' && final <= 'y') return std::string(1, static_cast<char>('0' + (final - 'p')));
    static constexpr std::string_view kKeypad = "j*k+l,m-n.o/X=";
    for (size_t i = 0; i < kKeypad.size(); i += 2)
      if (kKeypad[i] == final) return std::string(1, kKeypad[i + 1]);
  }
  return "";
}

std::string AltKey(char c) {
  if (c >= 'a' && c <= 'z') return Scan(kAltLetterScan[c - 'a']);
  if (c >= 'A' && c <= 'Z') return Scan(kAltLetterScan[c - 'A']);
  if (c >= '1' && c <= '9') return Scan(static_cast<uint8_t>(0x78 + (c - '1')));
  if (c == '0') return Scan(0x81);
  return "";
}

enum class Status { kMore, kDone, kBroken };
struct Outcome {
  Status status;
  std::string key;  // kDone: the key, "" when the sequence is dropped
};

bool IsParam(char c) { return c >= 0x30 && c <= 0x3F; }
bool IsIntermediate(char c) { return c >= 0x20 && c <= 0x2F; }
bool IsFinal(char c) { return c >= 0x40 && c <= 0x7E; }

// A control sequence body after its introducer: parameters, intermediates, one final byte.
Outcome Body(std::string_view body, bool csi) {
  if (body.empty()) return {Status::kMore, ""};
  size_t i = 0;
  while (i < body.size() && IsParam(body[i])) ++i;
  const size_t paramEnd = i;
  while (i < body.size() && IsIntermediate(body[i])) ++i;
  if (i == body.size()) return {Status::kMore, ""};
  if (!IsFinal(body[i])) return {Status::kBroken, ""};
  if (i != body.size() - 1) return {Status::kBroken, ""};
  if (paramEnd != i) return {Status::kDone, ""};  // intermediates: nothing a key sends
  const std::string_view params = body.substr(0, paramEnd);
  return {Status::kDone, csi ? CsiKey(params, body[i]) : Ss3Key(params, body[i])};
}

// What an escape sequence held so far (ESC first) amounts to.
Outcome Classify(std::string_view s) {
  if (s.size() < 2) return {Status::kMore, ""};
  const char second = s[1];
  if (second == kEsc) {  // Alt with a key that sends a sequence itself
    Outcome inner = Classify(s.substr(1));
    if (inner.status != Status::kDone) return inner;
    if (inner.key == Scan(kCursorScan[kLeft][kPlain])) return {Status::kDone, Scan(kCursorScan[kLeft][kAlt])};
    if (inner.key == Scan(kCursorScan[kRight][kPlain])) return {Status::kDone, Scan(kCursorScan[kRight][kAlt])};
    return {Status::kDone, ""};
  }
  if (second == '[') {
    if (s.size() >= 3 && s[2] == '[') {  // Linux console F1-F5: ESC [ [ A..E
      if (s.size() == 3) return {Status::kMore, ""};
      if (s[3] >= 'A' && s[3] <= 'E') return {Status::kDone, FunctionKey(s[3] - 'A' + 1, 1)};
      return {IsFinal(s[3]) ? Status::kDone : Status::kBroken, ""};
    }
    return Body(s.substr(2), true);
  }
  if (second == 'O') return Body(s.substr(2), false);
  return {Status::kDone, AltKey(second)};
}

}  // namespace

void KeyDecoder::Feed(std::string_view bytes) {
  for (char c : bytes) Byte(c);
}

void KeyDecoder::Byte(char c) {
  if (skipping_) {
    if (IsParam(c) || IsIntermediate(c)) return;
    skipping_ = false;
    if (IsFinal(c)) return;
  }
  if (pending_.empty()) {
    Ordinary(c);
  } else if (pending_[0] == kEsc) {
    EscapeByte(c);
  } else {
    Utf8Byte(c);
  }
}

void KeyDecoder::Ordinary(char c) {
  const auto b = static_cast<uint8_t>(c);
  if (b == 0x1B) {
    pending_ = c;
  } else if (b >= 0xC2 && b <= 0xF4) {
    pending_ = c;
  } else if (b >= 0x80 || b == 0x00) {
    // a stray UTF-8 byte, or Ctrl-Space: no key of the PC keyboard
  } else if (b == 0x7F) {
    keys_.push_back("\b");
  } else if (b == '\n') {
    keys_.push_back("\r");
  } else {
    keys_.push_back(std::string(1, c));
  }
}

void KeyDecoder::Utf8Byte(char c) {
  if ((static_cast<uint8_t>(c) & 0xC0) != 0x80) {
    pending_.clear();  // a broken character is dropped; the byte starts afresh
    Ordinary(c);
    return;
  }
  pending_ += c;
  const auto lead = static_cast<uint8_t>(pending_[0]);
  const size_t length = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : 2;
  if (pending_.size() < length) return;
  char32_t cp = lead & (length == 2 ? 0x1F : length == 3 ? 0x0F : 0x07);
  for (size_t i = 1; i < length; ++i) cp = (cp << 6) | (static_cast<uint8_t>(pending_[i]) & 0x3F);
  pending_.clear();
  // Only characters of the upper half: a smiley typed is no Ctrl-A.
  if (auto byte = UnicodeToCp437(cp); byte && *byte >= 0x80) keys_.push_back(std::string(1, static_cast<char>(*byte)));
}

void KeyDecoder::EscapeByte(char c) {
  const auto b = static_cast<uint8_t>(c);
  // ESC followed by a control byte or a non-ASCII byte was the Escape key typed just before.
  if (pending_.size() == 1 && ((b < 0x20 && b != 0x1B) || b >= 0x80)) {
    pending_.clear();
    keys_.push_back(std::string(1, kEsc));
    Ordinary(c);
    return;
  }
  pending_ += c;
  Outcome outcome = Classify(pending_);
  if (outcome.status == Status::kMore) {
    if (pending_.size() < kLongestSequence) return;
    skipping_ = true;  // the rest of a runaway sequence goes too
  }
  pending_.clear();
  if (outcome.status == Status::kDone) {
    if (!outcome.key.empty()) keys_.push_back(std::move(outcome.key));
  } else if (outcome.status == Status::kBroken) {
    Ordinary(c);  // the sequence so far is dropped; the byte that broke it counts on its own
  }
}

void KeyDecoder::Pause() {
  skipping_ = false;
  if (pending_.empty()) return;
  std::string held = std::move(pending_);
  pending_.clear();
  if (held[0] != kEsc) return;  // half a UTF-8 character
  if (held == "\x1b") {
    keys_.push_back(held);
  } else if (held == "\x1b\x1b") {
    keys_.push_back("\x1b");
    keys_.push_back("\x1b");
  } else if (held == "\x1bO") {
    keys_.push_back(AltKey('O'));
  }
}

std::string KeyDecoder::TakeKey() {
  if (keys_.empty()) return "";
  std::string key = std::move(keys_.front());
  keys_.pop_front();
  return key;
}

}  // namespace pr
