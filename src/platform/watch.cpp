/*
 * Packs a screen into a fixed-size frame and a key into one or two bytes, and takes both out of
 * byte streams that arrive in arbitrary pieces. A frame is the mark, a character and an attribute
 * byte per cell, row by row, then cursor row, cursor column, visibility and bells;
 * EncodeWatchFrame and DecodeFrame must keep the same order. Both readers hold incomplete input in
 * pending_ between calls to Feed. The other functions name and sort nodes, and check or look up
 * users.
 */
#include "platform/watch.h"

#include <algorithm>
#include <cctype>
#include <utility>

namespace pr {

namespace {

constexpr char kFrameMark = 'F';
constexpr size_t kLongestName = 8;
// Frames kept unread before the reader gives up on a stream that cannot be frames.
constexpr size_t kMostPending = 4 * kWatchFrameSize;

uint8_t Byte(std::string_view bytes, size_t at) { return static_cast<uint8_t>(bytes[at]); }

WatchFrame DecodeFrame(std::string_view bytes) {
  WatchFrame frame;
  size_t at = 1;
  for (int row = 1; row <= ScreenModel::kRows; ++row)
    for (int col = 1; col <= ScreenModel::kCols; ++col, at += 2)
      frame.screen.Set(row, col, Cell{Byte(bytes, at), Byte(bytes, at + 1)});
  frame.screen.MoveTo(Byte(bytes, at), Byte(bytes, at + 1));
  frame.screen.ShowCursor(Byte(bytes, at + 2) != 0);
  frame.bells = Byte(bytes, at + 3);
  return frame;
}

}  // namespace

std::string WatchName(std::string_view nodeText, long processId) {
  const bool plain = !nodeText.empty() && nodeText.size() <= kLongestName &&
                     std::all_of(nodeText.begin(), nodeText.end(), [](char c) {
                       return std::isalnum(static_cast<unsigned char>(c)) != 0;
                     });
  if (!plain) return std::to_string(processId);
  std::string name(nodeText);
  for (char& c : name) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return name;  // as WATCH names it, upper-cased like every command word
}

std::string EncodeWatchFrame(const ScreenModel& screen, int bells) {
  std::string bytes;
  bytes.reserve(kWatchFrameSize);
  bytes += kFrameMark;
  for (int row = 1; row <= ScreenModel::kRows; ++row) {
    for (int col = 1; col <= ScreenModel::kCols; ++col) {
      const Cell cell = screen.At(row, col);
      bytes += static_cast<char>(cell.ch);
      bytes += static_cast<char>(cell.attr);
    }
  }
  bytes += static_cast<char>(screen.CursorRow());
  bytes += static_cast<char>(screen.CursorCol());
  bytes += static_cast<char>(screen.CursorVisible() ? 1 : 0);
  bytes += static_cast<char>(std::clamp(bells, 0, 255));
  return bytes;
}

bool WatchFrameReader::Feed(std::string_view bytes) {
  pending_.append(bytes);
  size_t at = 0;
  // Bells of a frame not yet taken carry into the one that replaces it: 2 untaken, then frames
  // with 1 and 3, leave 6; the sum stops at 255.
  int bells = latest_ ? latest_->bells : 0;
  for (; pending_.size() - at >= kWatchFrameSize; at += kWatchFrameSize) {
    if (pending_[at] != kFrameMark) return false;
    latest_ = DecodeFrame(std::string_view(pending_).substr(at, kWatchFrameSize));
    latest_->bells = std::min(255, latest_->bells + bells);
    bells = latest_->bells;
  }
  pending_.erase(0, at);
  // The first byte of a partial frame is checked at once, so a wrong stream is refused before a
  // whole frame has come.
  return pending_.empty() || (pending_[0] == kFrameMark && pending_.size() < kMostPending);
}

std::optional<WatchFrame> WatchFrameReader::TakeLatest() { return std::exchange(latest_, {}); }

std::string EncodeWatchKey(const std::string& key) {
  // A lone NUL would make WatchKeyReader wait and take the next key's byte as its scan code.
  if (key.empty() || key == std::string(1, '\0')) return "";
  return key.size() == 2 && key[0] == '\0' ? key : key.substr(0, 1);
}

bool TrustedPeer(long peerUser, long ownUser) { return peerUser == ownUser || peerUser == 0; }

std::string LoginNameIn(std::string_view passwdText, long user) {
  const std::string number = std::to_string(user);
  while (!passwdText.empty()) {
    const size_t end = std::min(passwdText.find('\n'), passwdText.size());
    const std::string_view line = passwdText.substr(0, end);
    // The last line may lack a newline; then end is the size and end + 1 would run past it.
    passwdText.remove_prefix(std::min(end + 1, passwdText.size()));
    // name:password:uid:...
    const size_t first = line.find(':');
    const size_t second = first == std::string_view::npos ? first : line.find(':', first + 1);
    const size_t third = second == std::string_view::npos ? second : line.find(':', second + 1);
    if (third == std::string_view::npos || first == 0) continue;
    // In root:x:0: the colons are at 4, 6 and 8, so the one character at 7 is compared.
    if (line.substr(second + 1, third - second - 1) == number)
      return std::string(line.substr(0, first));
  }
  return number;
}

size_t WatchKeyReader::Feed(std::string_view bytes) {
  const size_t taken = std::min(bytes.size(), Room());
  pending_.append(bytes.substr(0, taken));
  return taken;
}

std::string WatchKeyReader::TakeKey() {
  if (!KeyReady()) return "";
  // KeyReady has made sure that a leading NUL has its second byte.
  const size_t length = pending_[0] == '\0' ? 2 : 1;
  std::string key = pending_.substr(0, length);
  pending_.erase(0, length);
  return key;
}

bool WatchNodeOrder(const std::string& a, const std::string& b) {
  auto number = [](const std::string& s) {
    return !s.empty() &&
           std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
  };
  if (number(a) != number(b)) return number(a);
  // Of two numbers the shorter comes first, so 9 precedes 10, which plain string order would
  // reverse.
  if (number(a) && a.size() != b.size()) return a.size() < b.size();
  return a < b;
}

}  // namespace pr
