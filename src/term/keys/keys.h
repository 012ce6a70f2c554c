// Keys from the caller and the local keyboard, and the wait for them.
#pragma once

#include <optional>
#include <string_view>

#include "door/door.h"
#include "door/key.h"

namespace pr {

// The characters a one-key input accepts, after upper-casing; Enter and the named keys end
// it whatever the filter.
enum class KeyFilter {
  kAny,
  kAlnum,    // digits, letters and blank
  kLetters,  // letters and blank
  kDigits,
};

// The cursor or editing key a local extended key stands for: the arrows, Home, End, PgUp, PgDn,
// Ins and Del; nullopt for any other.
std::optional<NamedKey> CursorKeyName(char scanCode);

// Whether the key, upper-cased, is in the filter's set (any key for kAny).
bool PassesFilter(Key key, KeyFilter filter);

// Starts an input operation: the inactivity clock restarts and the sysop's type-ahead is
// dropped (his function keys among it are still served).
void BeginInput(Door& door);
// Runs wait passes until a key comes: a character from either side (the sysop may type for
// the caller), a cursor or editing key of the caller's or, in local mode, of the sysop's, or
// the end of a chat. Each pass runs
// the inactivity, carrier and time checks and serves the sysop's keys; any of them may end
// the visit.
Key WaitForKey(Door& door);
// Blocks until a key may be waiting on either side or the minutes of the time left change.
void WaitForKeyOrMinute(Door& door);
// One pass of a wait for the caller's line to take more output, at most the seconds given.
// In a visit the pass runs the inactivity, carrier and time checks and serves the sysop's
// function keys (a chat opens at the next key wait); any of them may end the visit.
void WaitForLineRoom(Door& door, double seconds);

// One key passing the filter, as typed (not upper-cased). The prompt is written first, at
// the current position in the current colours.
Key GetKey(Door& door, KeyFilter filter, std::string_view prompt = "");
// REQUIRES: answers holds upper-case letters.
// Takes keys until one of the answers comes (upper-cased) and returns it; every other key,
// the end of a chat included, is ignored.
char AskKey(Door& door, std::string_view answers);

// One key from the local keyboard, nullopt when none is waiting. Never waits, and serves
// none of the sysop's function keys.
std::optional<Key> LocalKey(Door& door);
// One key from the caller, nullopt when none is waiting: a byte, DEL read as BS, or the cursor
// or editing key (named as the sysop's are) that his terminal sends as an escape sequence;
// other sequences, his function keys among them, are dropped. Waits only for the rest of a
// sequence begun, a fraction of a second at most.
std::optional<Key> RemoteKey(Door& door);
// Drops every key waiting (they are read and lost), and nothing else: with a caller on the
// line, until none of his is waiting (one local key is dropped with each of his).
void FlushKeys(Door& door);
// Drops the keys already waiting (FlushKeys), then waits the seconds given or until a key
// comes, and returns that key. With a caller on the line only his keys count; the sysop's
// are dropped.
std::optional<Key> Delay(Door& door, double seconds);

}  // namespace pr
