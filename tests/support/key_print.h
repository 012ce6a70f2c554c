// Keys in test failure messages: a character with its code, or the number of a named key.
#pragma once

#include <ostream>

#include "door/key.h"

namespace pr {

inline void PrintTo(const Key& key, std::ostream* os) {
  if (const std::optional<char> c = key.Char()) {
    *os << "Key(" << static_cast<int>(static_cast<unsigned char>(*c)) << " '" << *c << "')";
  } else {
    for (int n = 0; n <= static_cast<int>(NamedKey::kEndOfChat); ++n) {
      if (key.Is(static_cast<NamedKey>(n))) *os << "Key(NamedKey " << n << ")";
    }
  }
}

}  // namespace pr
