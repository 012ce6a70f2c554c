// The sysop's side of the door: the local screen and keyboard.
#pragma once

#include <string>
#include <string_view>

#include "platform/screen_model.h"

namespace pr {

// Keys: an ordinary key is a one-character string; an extended key is two characters,
// NUL followed by the PC keyboard scan code.
namespace scan {
constexpr char kF1 = 0x3B, kF2 = 0x3C, kF7 = 0x41, kF10 = 0x44, kAltK = 0x25;
constexpr char kUp = 0x48, kDown = 0x50, kLeft = 0x4B, kRight = 0x4D;
constexpr char kHome = 0x47, kEnd = 0x4F, kPgUp = 0x49, kPgDn = 0x51, kIns = 0x52, kDel = 0x53;
constexpr char kCtrlLeft = 0x73, kCtrlRight = 0x74, kCtrlEnd = 0x75;
constexpr char kAltLeft = static_cast<char>(0x9B), kAltRight = static_cast<char>(0x9D);
}  // namespace scan

inline std::string ExtendedKey(char scanCode) { return std::string(1, '\0') + scanCode; }
inline bool IsExtendedKey(const std::string& key) { return key.size() == 2 && key[0] == '\0'; }

class Console {
 public:
  virtual ~Console() = default;
  // The local screen. Writers change the model, then call Refresh.
  virtual ScreenModel& Screen() = 0;
  // The model has changed: its changes (and bells) are drawn on the sysop's terminal, if
  // there is one, at the next Present, or by a Refresh once 20 ms have passed since the
  // first change not drawn yet. The terminal is taken at the first drawing, not before.
  virtual void Refresh() = 0;
  // Draws the changes not drawn yet, now: the door is about to wait.
  virtual void Present() = 0;
  // The sysop's terminal may no longer show what was drawn (something else wrote on it):
  // draws the screen whole, now.
  virtual void Repaint() = 0;
  // One decoded key from the local keyboard, or "" when none is waiting. Never waits.
  virtual std::string ReadKey() = 0;
  // A sysop can type at the door: the keyboard of its own terminal, or a watcher attached (as
  // the watchers were found when last served: every ReadKey and Present serves them).
  virtual bool SysopKeyboard() const = 0;
  // A key already read in (off the keyboard, or a watcher's socket while serving it) that
  // ReadKey has not handed out yet: InputFd does not wake for it, so a wait must not begin.
  virtual bool KeyWaiting() const = 0;
  // Descriptor that becomes readable when a local key may be waiting (from the keyboard or a
  // watcher) or a watcher needs serving; -1 when there is none.
  virtual int InputFd() const = 0;
  // Lets the door be watched from another terminal (pip-rush WATCH) as the node named, or
  // under its process id when that name is no plain word or is taken: a socket in the
  // working directory, open only to this user and root. A watcher sees the screen as drawn
  // and types as on the keyboard; one that does not keep up is dropped, never waited for.
  // Restore closes it. When the node's name is taken, or it cannot listen at all, the reason
  // goes to Notice and is returned for the door's log; else "".
  virtual std::string OpenWatchPoint(std::string_view nodeText) = 0;
  // 1 when the sysop's terminal shows colours, 2 when it does not.
  virtual int DisplayKind() const = 0;
  // Gives the sysop's terminal back as it was found. Safe to call more than once.
  virtual void Restore() = 0;
  // The terminal is the caller's line (standard input/output handed over by the BBS): from
  // now on the console never draws on it nor reads it; the model is still kept.
  virtual void ReleaseTerminal() = 0;
  // A caller is served on another line: should the sysop's terminal hang up, the console
  // gives it up and the door carries on without it.
  virtual void OutliveTerminal() = 0;
  // A line the sysop must read when the console has no terminal to draw it on (none, or
  // released to the caller): it goes to standard error, which hosts keep as the door's log.
  // Does nothing while the console draws on a terminal of its own.
  virtual void Notice(std::string_view line) = 0;
  // A line for standard error whatever the console draws on: the door stops before it may
  // draw at all (the terminal it holds may be a caller's).
  virtual void Warn(std::string_view line) = 0;
};

}  // namespace pr
