// Bytes from the sysop's terminal turned into the door's keys.
#pragma once

#include <deque>
#include <string>
#include <string_view>

namespace pr {

// Ordinary keys become one-character strings (DEL as BS, LF as CR, UTF-8 characters as their
// CP437 byte); the function, cursor and Alt keys of xterm, VT and Linux console forms become
// NUL and the PC scan code. Unknown sequences are dropped whole.
class KeyDecoder {
 public:
  void Feed(std::string_view bytes);
  // No further byte came soon after the last: a held lone ESC is the Escape key, any other
  // unfinished sequence is taken as it stands.
  void Pause();
  // An escape sequence or UTF-8 character is unfinished; only more bytes or Pause end it.
  bool Holding() const { return !pending_.empty(); }
  bool KeyReady() const { return !keys_.empty(); }
  // The next decoded key, or "" when none is ready.
  std::string TakeKey();

 private:
  void Byte(char c);
  void Ordinary(char c);
  void Utf8Byte(char c);
  void EscapeByte(char c);

  std::string pending_;
  bool skipping_ = false;  // the rest of an overlong sequence is being dropped
  std::deque<std::string> keys_;
};

}  // namespace pr
