// A key as the input layer hands it back: a character as typed, or a named key.
#pragma once

#include <cstdint>
#include <optional>

namespace pr {

// The keys that are not a character.
enum class NamedKey : uint8_t {
  kUp,
  kDown,
  kLeft,
  kRight,
  kHome,
  kEnd,
  kPageUp,
  kPageDown,
  kInsert,
  kDelete,
  kCtrlLeft,       // the sysop's tools: a word left
  kCtrlRight,      // a word right
  kCtrlEnd,        // delete to the end of the field
  kAltLeft,        // the data editor: the previous day
  kAltRight,       // the next day
  kOtherExtended,  // any other function, Alt or Ctrl key of the local keyboard
  kEndOfChat,      // the first input pass after a sysop chat reports its end
};

class Key {
 public:
  constexpr explicit Key(char ch) : ch_(ch) {}
  constexpr explicit Key(NamedKey name) : named_(true), name_(name) {}

  // Whether this is the character c, exactly as typed.
  constexpr bool Is(char c) const { return !named_ && ch_ == c; }
  constexpr bool Is(NamedKey name) const { return named_ && name_ == name; }
  // The character; nullopt for a named key.
  constexpr std::optional<char> Char() const {
    return named_ ? std::nullopt : std::optional<char>(ch_);
  }
  // The same key with a letter a-z made upper-case.
  constexpr Key Upper() const {
    if (named_ || ch_ < 'a' || ch_ > 'z') return *this;
    return Key(static_cast<char>(ch_ - 'a' + 'A'));
  }

  constexpr bool operator==(const Key&) const = default;

 private:
  bool named_ = false;
  NamedKey name_{};  // meaningful only when named_
  char ch_ = 0;      // meaningful only when not named_
};

}  // namespace pr
