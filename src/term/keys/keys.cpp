#include "term/keys/keys.h"

#include <algorithm>
#include <string>
#include <utility>

#include "platform/console.h"
#include "platform/key_decoder.h"
#include "term/keys/status_lines.h"
#include "term/keys/sysop_keys.h"
#include "term/line/comm_link.h"
#include "term/line/output.h"

namespace pr {

namespace {

constexpr int kInactivitySeconds = 300;
constexpr int kSecondsPerDay = 86400;
// Wake-ups are aimed this far past the moment the whole-second value turns.
constexpr double kPastTurn = 0.01;
constexpr double kShortestWait = 0.02;
// A caller's cursor key is ESC and a few bytes, which his terminal sends together: they come
// within this time of the ESC even on a slow line. An ESC alone waits this long.
constexpr double kSequenceSeconds = 0.2;
constexpr char kEsc = 0x1B;
constexpr char kDel = 0x7F;

std::string_view FilterSet(KeyFilter filter) {
  switch (filter) {
    case KeyFilter::kAlnum:
      return "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ ";
    case KeyFilter::kLetters:
      return "ABCDEFGHIJKLMNOPQRSTUVWXYZ ";
    case KeyFilter::kDigits:
      return "0123456789";
    case KeyFilter::kAny:
      break;
  }
  return {};
}

double NowRaw(Door& door) { return door.os.clock.Now().secondOfDay; }

// Seconds until the whole minutes of the time left next change.
double SecondsToMinuteChange(Door& door) {
  double raw = NowRaw(door);
  int now = WholeSecond(raw);
  if (now < door.caller.startTime) {  // past midnight, as the time check counts
    now += kSecondsPerDay;
    raw += kSecondsPerDay;
  }
  const int left = door.caller.endTime - now;
  const int intoMinute = ((left % 60) + 60) % 60;
  return now + intoMinute + 0.5 + kPastTurn - raw;
}

// Seconds until the inactivity time-out would strike; a large value when it cannot.
double SecondsToTimeOut(Door& door) {
  if (door.term.localMode) return kSecondsPerDay;
  const double until =
      door.term.lastActivity + kInactivitySeconds + kPastTurn - door.os.clock.Monotonic();
  return until > 0 ? until : kShortestWait;
}

// Blocks until a key may be waiting on the sides asked for, or the seconds have passed.
void BlockForKeys(Door& door, double seconds, bool local, bool remote) {
  FlushOutput(door);
  // Flushing checks the carrier and serves the watchers, which reads the line and their
  // sockets: a key that came meanwhile is already in, and no descriptor would wake for it.
  if (remote && (!door.term.callerAhead.empty() || (door.link && door.link->ByteWaiting()))) return;
  if (local && door.os.console.KeyWaiting()) return;
  const int fdA = local ? door.os.console.InputFd() : -1;
  const int fdB = remote && door.link ? door.link->InputFd() : -1;
  door.os.waiter.WaitForInput(std::max(seconds, kShortestWait), fdA, fdB);
}

[[noreturn]] void InactivityTimeOut(Door& door) {
  ClearScreen(door);
  PutText(door, "No input in ", At{1, 1}, Colour{15, kKeep});
  PutTextHere(door, "5", Colour{4, kKeep});
  PutTextHere(door, " minutes! ", Colour{15, kKeep});
  EndVisit(kExitTimeOut);
}

// The checks that open every pass of a wait; each may end the visit.
void PassChecks(Door& door) {
  // Measured on the monotonic clock: an idle caller is timed out across midnight too.
  if (!door.term.localMode &&
      door.os.clock.Monotonic() - door.term.lastActivity >= kInactivitySeconds)
    InactivityTimeOut(door);
  CheckCarrier(door);
  CheckTimeLeft(door, false);
}

// The sysop's keys while output waits for the line: his function keys are served at once, a
// chat (which sends and waits itself) at the next key wait; the keys he types are dropped.
void ServeSysopKeysWhileSending(Door& door) {
  for (std::string key = door.os.console.ReadKey(); !key.empty(); key = door.os.console.ReadKey()) {
    if (!IsExtendedKey(key)) continue;
    if (key[1] == scan::kF7)
      door.term.chatAsked = true;
    else
      ServeSysopKey(door, key[1]);
  }
}

// The caller's next byte: one read ahead first, then the line's; nullopt when none waits.
std::optional<char> NextCallerByte(Door& door) {
  std::string& ahead = door.term.callerAhead;
  if (!ahead.empty()) {
    const char c = ahead.front();
    ahead.erase(0, 1);
    return c;
  }
  if (!door.link || !door.link->ByteWaiting()) return std::nullopt;
  const int byte = door.link->ReadByte();
  if (byte < 0) return std::nullopt;
  return static_cast<char>(byte);
}

// The bytes after the caller's ESC, read into held for as long as the decoder takes them for
// an unfinished sequence, but no longer than kSequenceSeconds.
void ReadSequence(Door& door, std::string& held, KeyDecoder& decoder) {
  const double deadline = door.os.clock.Monotonic() + kSequenceSeconds;
  while (decoder.Holding()) {
    if (const std::optional<char> c = NextCallerByte(door)) {
      held += *c;
      decoder.Feed(std::string_view(&*c, 1));
      continue;
    }
    const double left = deadline - door.os.clock.Monotonic();
    if (left <= 0 || !door.link || door.link->CarrierLost()) return;
    door.os.waiter.WaitForInput(left, door.link->InputFd(), -1);
  }
}

// What a whole control sequence of the caller's (ESC "[" or ESC "O" and a final byte) stands
// for, decoded as the sysop's keyboard is: his cursor and editing keys by their names, a
// character of the keypad as itself; nullopt for any other, a function key among them.
std::optional<Key> SequenceKey(KeyDecoder& decoder) {
  const std::string key = decoder.TakeKey();
  if (decoder.KeyReady()) return std::nullopt;
  if (IsExtendedKey(key)) {
    if (const std::optional<NamedKey> name = CursorKeyName(key[1])) return Key(*name);
    return std::nullopt;
  }
  if (key.size() == 1) return Key(key[0]);
  return std::nullopt;
}

bool IsFinalByte(char c) { return c >= 0x40 && c <= 0x7E; }

}  // namespace

std::optional<NamedKey> CursorKeyName(char scanCode) {
  switch (scanCode) {
    case scan::kUp:
      return NamedKey::kUp;
    case scan::kDown:
      return NamedKey::kDown;
    case scan::kLeft:
      return NamedKey::kLeft;
    case scan::kRight:
      return NamedKey::kRight;
    case scan::kHome:
      return NamedKey::kHome;
    case scan::kEnd:
      return NamedKey::kEnd;
    case scan::kPgUp:
      return NamedKey::kPageUp;
    case scan::kPgDn:
      return NamedKey::kPageDown;
    case scan::kIns:
      return NamedKey::kInsert;
    case scan::kDel:
      return NamedKey::kDelete;
    default:
      return std::nullopt;
  }
}

bool PassesFilter(Key key, KeyFilter filter) {
  if (filter == KeyFilter::kAny) return true;
  const std::optional<char> c = key.Upper().Char();
  return c && FilterSet(filter).find(*c) != std::string_view::npos;
}

void BeginInput(Door& door) {
  door.term.lastActivity = door.os.clock.Monotonic();
  for (std::string key = door.os.console.ReadKey(); !key.empty(); key = door.os.console.ReadKey()) {
    // Alt-K is dropped with the rest of the type-ahead.
    if (IsExtendedKey(key) && key[1] != scan::kAltK) ServeSysopKey(door, key[1]);
  }
}

Key WaitForKey(Door& door) {
  TermState& term = door.term;
  for (;;) {
    PassChecks(door);
    if (std::exchange(term.chatAsked, false)) ServeSysopKey(door, scan::kF7);
    if (term.chatEnded) {
      term.chatEnded = false;
      return Key(NamedKey::kEndOfChat);
    }

    const std::string local = door.os.console.ReadKey();
    std::optional<Key> key;
    if (IsExtendedKey(local)) {
      // A served key starts the pass again: a chat's end is reported at once, and keys
      // already read off the keyboard raise no wake-up.
      if (ServeSysopKey(door, local[1])) continue;
      if (term.localMode) {
        if (const std::optional<NamedKey> name = CursorKeyName(local[1])) return Key(*name);
      }
    } else if (!local.empty()) {
      key = Key(local[0]);
    }
    if (!key && !term.localMode) key = RemoteKey(door);
    if (!key) {
      BlockForKeys(door, std::min(SecondsToMinuteChange(door), SecondsToTimeOut(door)), true,
                   !term.localMode);
      continue;
    }
    term.lastActivity = door.os.clock.Monotonic();
    return *key;
  }
}

void WaitForKeyOrMinute(Door& door) {
  BlockForKeys(door, SecondsToMinuteChange(door), true, !door.term.localMode);
}

void WaitForLineRoom(Door& door, double seconds) {
  int keyboard = -1;
  // The exit and the fatal report only finish their output.
  if (!door.run.exiting && !door.run.reported) {
    PassChecks(door);
    ServeSysopKeysWhileSending(door);
    seconds = std::min({seconds, SecondsToMinuteChange(door), SecondsToTimeOut(door)});
    keyboard = door.os.console.InputFd();
  }
  door.os.console.Present();
  const int line = door.link ? door.link->OutputFd() : -1;
  door.os.waiter.WaitForInputOrRoom(std::max(seconds, kShortestWait), keyboard, -1, line);
}

Key GetKey(Door& door, KeyFilter filter, std::string_view prompt) {
  if (!prompt.empty()) PutTextHere(door, std::string(prompt), kSameColour);
  BeginInput(door);
  for (;;) {
    const Key key = WaitForKey(door);
    if (!key.Char() || key.Is('\r') || PassesFilter(key, filter)) return key;
  }
}

char AskKey(Door& door, std::string_view answers) {
  for (;;) {
    const std::optional<char> answer = GetKey(door, KeyFilter::kLetters).Upper().Char();
    if (answer && answers.find(*answer) != std::string_view::npos) return *answer;
  }
}

std::optional<Key> LocalKey(Door& door) {
  const std::string key = door.os.console.ReadKey();
  if (key.empty()) return std::nullopt;
  if (IsExtendedKey(key)) return Key(CursorKeyName(key[1]).value_or(NamedKey::kOtherExtended));
  return Key(key[0]);
}

std::optional<Key> RemoteKey(Door& door) {
  for (;;) {
    const std::optional<char> byte = NextCallerByte(door);
    if (!byte) return std::nullopt;
    // Telnet clients send DEL for Backspace.
    if (*byte == kDel) return Key('\b');
    if (*byte != kEsc) return Key(*byte);
    std::string held(1, kEsc);
    KeyDecoder decoder;
    decoder.Feed(held);
    ReadSequence(door, held, decoder);
    const bool wholeSequence = !decoder.Holding() && held.size() >= 3 &&
                               (held[1] == '[' || held[1] == 'O') && IsFinalByte(held.back());
    if (!wholeSequence) {
      // The Escape key, or ESC and keys typed after it: each byte counts on its own.
      door.term.callerAhead.insert(0, held.substr(1));
      return Key(kEsc);
    }
    if (std::optional<Key> key = SequenceKey(decoder)) return key;
  }
}

void FlushKeys(Door& door) {
  for (;;) {
    CheckCarrier(door);
    const std::optional<Key> local = LocalKey(door);
    if (!door.term.localMode) {
      if (!RemoteKey(door)) return;
    } else if (!local) {
      return;
    }
  }
}

std::optional<Key> Delay(Door& door, double seconds) {
  FlushKeys(door);
  const double start = door.os.clock.Monotonic();
  for (;;) {
    // A hang-up keeps the line readable: without this check the wait would spin.
    CheckCarrier(door);
    // Before the caller's line is open (a FOSSIL error) the sysop's key ends the wait.
    const bool callerKeys = !door.term.localMode && door.link;
    std::optional<Key> key = LocalKey(door);
    if (callerKeys) key = RemoteKey(door);  // the sysop's keys are dropped
    if (key) return key;
    const double waited = door.os.clock.Monotonic() - start;
    if (waited >= seconds) return std::nullopt;
    BlockForKeys(door, seconds - waited, !callerKeys, callerKeys);
  }
}

}  // namespace pr
