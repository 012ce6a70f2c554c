/*
 * Reads numbered messages from the library file and plays them on both screens, and shows the
 * title picture and the instructions. The library is an index of fixed-size entries followed by
 * the texts; EncodeLibrary writes that form, DecodeLibrary reads all of it and ReadLibraryMessage
 * a single message. ShowMessage breaks a text into steps and runs them through PutText and
 * SetColour, looking for a hot key after each write; a hot key stops the drawing and stays in
 * door.term.hotKey.
 */
#include "term/screens/message_library.h"

#include <algorithm>
#include <string_view>
#include <utility>

#include "door/file_operation.h"
#include "door/record_bytes.h"
#include "door/text.h"
#include "platform/errors.h"
#include "platform/failure_cause.h"
#include "term/keys/keys.h"
#include "term/line/ansi_screen.h"
#include "term/line/comm_link.h"
#include "term/line/output.h"
#include "term/screens/message_steps.h"

namespace pr {

namespace {

constexpr char kEsc = '\x1b';
constexpr int kTitleSlices = 23;
constexpr int kInstructionLines = 18;

std::string LibraryName() { return std::string(kFileBase) + ".SLB"; }

// One index entry: position at byte 0, length at byte 4, label from byte 8. Positions count from
// 1, so each use subtracts 1.
struct IndexEntry {
  int64_t position;  // 1-based
  int64_t length;
  std::string label;
};

// REQUIRES: bytes holds a whole entry.
IndexEntry ParseEntry(std::string_view bytes) {
  std::string label(bytes.substr(8, kLabelSize));
  // A label of blanks only gives npos, and npos + 1 is 0, so the whole label goes.
  label.erase(label.find_last_not_of(' ') + 1);
  return IndexEntry{GetInt32(bytes, 0), GetInt32(bytes, 4), std::move(label)};
}

// What is wrong with the entry: its text must lie inside a file of size bytes; an entry
// without text has none.
const char* EntryFault(const IndexEntry& entry, int64_t size) {
  if (entry.length < 0) return "message length below zero";
  // In a library of 100 bytes, position 91 with length 10 just fits: 90 + 10 = 100. The sum is
  // made in 64 bits, so large values read from the file cannot overflow it.
  if (entry.length > 0 && (entry.position < 1 || entry.position - 1 + entry.length > size))
    return "message outside the library";
  return nullptr;
}

// The door's library does not hold what its index says: the sysop copies it anew.
DoorError Damaged(const std::string& fault) {
  return DoorError(kErrPastEnd, fault,
                   FailureCause("the message library is damaged: " + fault, "reading",
                                LibraryName()));
}

MacroValues DoorMacroValues(const Door& door) {
  return MacroValues{.gameName = kGameTitle,
                     .version = std::string("Version ") + kVersion,
                     .bbsType = door.config.bbsType,
                     .comment = door.config.comment,
                     .adj = std::to_string(door.caller.adjustedMinutes),
                     .bbs = door.config.bbsName,
                     .sysop = door.config.sysopName,
                     .fileBase = kFileBase};
}

// While a hot-key menu is shown, each write is followed by a look for a key: the caller's
// while he is on the line, else the sysop's. The last key read is kept, hot or not.
void ReadHotKey(Door& door) {
  TermState& term = door.term;
  if (term.hotKeysActive) term.hotKey = term.localMode ? LocalKey(door) : RemoteKey(door);
}

// The comparison is exact, so hotKeys must hold both cases of a letter if both are to count. A key
// without a character never matches.
bool HotKeyPressed(const TermState& term) {
  const std::optional<char> c = term.hotKey ? term.hotKey->Char() : std::nullopt;
  return term.hotKeysActive && c && term.hotKeys.find(*c) != std::string::npos;
}

std::string ReadWholeFile(Door& door, const std::string& name) {
  return FileOperation(door, [&] {
    auto file = door.os.files.Open(name, OpenMode::kRead, OpenKind::kShared,
                                   door.config.multiNode);
    return file->ReadAll();
  });
}

}  // namespace

std::string EncodeLibrary(const std::vector<LibraryMessage>& messages) {
  // Room for the whole index comes first, so out.size() + 1 is the 1-based place of the text about
  // to be appended. With two messages the first text starts at 2 * kIndexEntrySize + 1.
  std::string out(messages.size() * kIndexEntrySize, '\0');
  for (size_t k = 0; k < messages.size(); ++k) {
    const LibraryMessage& message = messages[k];
    const size_t at = k * kIndexEntrySize;
    const bool unused = message.text.empty() && message.label.empty();
    PutInt32(out, at, unused ? 0 : static_cast<int32_t>(out.size() + 1));
    PutInt32(out, at + 4, static_cast<int32_t>(message.text.size()));
    // Cut or padded to exactly kLabelSize, so the replacement leaves the length of the index
    // unchanged.
    std::string label = message.label.substr(0, kLabelSize);
    label.resize(kLabelSize, ' ');
    out.replace(at + 8, kLabelSize, label);
    out += message.text;
  }
  return out;
}

std::vector<LibraryMessage> DecodeLibrary(const std::string& bytes) {
  const auto size = static_cast<int64_t>(bytes.size());
  // The index ends where the first text begins.
  int64_t indexEnd = size;
  std::vector<LibraryMessage> messages;
  // No count is stored: the loop ends where the earliest text seen so far begins, or at the end of
  // the file while no entry has a text.
  for (int64_t at = 0; at + kIndexEntrySize <= indexEnd; at += kIndexEntrySize) {
    IndexEntry entry = ParseEntry(std::string_view(bytes).substr(static_cast<size_t>(at)));
    if (const char* fault = EntryFault(entry, size)) throw DoorError(kErrPastEnd, fault);
    std::string text;
    if (entry.length > 0) {
      if (entry.position - 1 < at + kIndexEntrySize)
        throw DoorError(kErrPastEnd, "message inside the index");
      indexEnd = std::min(indexEnd, entry.position - 1);
      text = bytes.substr(static_cast<size_t>(entry.position - 1),
                          static_cast<size_t>(entry.length));
    }
    messages.push_back(LibraryMessage{std::move(entry.label), std::move(text)});
  }
  return messages;
}

std::string ReadLibraryMessage(Door& door, int msgNo) {
  if (msgNo < 1) throw Damaged("message number below 1");
  return FileOperation(door, [&]() -> std::string {
    auto file = door.os.files.Open(LibraryName(), OpenMode::kRead, OpenKind::kShared,
                                   door.config.multiNode);
    const int64_t size = file->Size();
    // The widening comes before the multiplication, so a large number cannot overflow int; a read
    // that comes back short means the entry runs past the end of the file.
    const std::string raw =
        file->ReadAt(static_cast<int64_t>(msgNo - 1) * kIndexEntrySize, kIndexEntrySize);
    if (raw.size() < static_cast<size_t>(kIndexEntrySize))
      throw Damaged("message " + std::to_string(msgNo) + " beyond the library");
    const IndexEntry entry = ParseEntry(raw);
    if (const char* fault = EntryFault(entry, size)) throw Damaged(fault);
    // Must come before the read: an unused entry has position 0, which would give offset -1.
    if (entry.length == 0) return "";
    std::string text = file->ReadAt(entry.position - 1, static_cast<size_t>(entry.length));
    // The bounds were checked against a size taken earlier; a read that still comes back short is
    // caught here.
    if (static_cast<int64_t>(text.size()) != entry.length)
      throw Damaged("message " + std::to_string(msgNo) + " cut short");
    return text;
  });
}

void ShowMessage(Door& door, int msgNo, bool clearFirst) {
  TermState& term = door.term;
  if (clearFirst) {
    ClearScreen(door);
    ReadHotKey(door);
    if (HotKeyPressed(term)) return;
  }
  const std::vector<MessageStep> steps = MessageSteps(ReadLibraryMessage(door, msgNo));
  const MacroValues values = DoorMacroValues(door);
  std::string pending;
  // Every write is followed by a look for a hot key (a colour code is no write); text waits
  // for the next code or field and goes out in one piece.
  auto write = [&](std::string text, At at) {
    PutText(door, std::move(text), at, kSameColour);
    ReadHotKey(door);
  };
  // Sends the collected text and empties pending. Nothing collected still means an empty write and
  // a look for a key.
  auto writePending = [&] {
    write(std::exchange(pending, {}), kHere);
    return HotKeyPressed(term);
  };
  for (const MessageStep& step : steps) {
    switch (step.kind) {
      case StepKind::kText:
      case StepKind::kOpenField:
        pending += step.bytes;
        // Nothing was written, so the hot-key test below the switch is skipped.
        continue;
      case StepKind::kField:
        if (writePending()) return;
        write(ExpandField(step.bytes, values), kHere);
        break;
      case StepKind::kForeground:
        if (writePending()) return;
        SetColour(door, Colour{step.value, kKeep});
        break;
      case StepKind::kBackground:
        if (writePending()) return;
        SetColour(door, Colour{kKeep, step.value});
        break;
      case StepKind::kRight:
        if (writePending()) return;
        // PutText knows this code only at the start of its text, so it must be a write of its own.
        write(std::string{kEsc, 'J'} + std::to_string(step.value), kHere);
        break;
      case StepKind::kAt:
        if (writePending()) return;
        write("", At{step.row, step.col});
        break;
      case StepKind::kBadCode:
        if (writePending()) return;
        break;
    }
    if (HotKeyPressed(term)) return;
  }
  if (!pending.empty()) write(std::move(pending), kHere);
}

void ShowTitleFile(Door& door) {
  std::string name = kFileBase;
  if (door.term.callerDisplay == Display::kColour) {
    name += ".ANS";
  } else if (door.term.callerDisplay == Display::kMono) {
    name += ".ASC";
  } else {
    return;
  }
  if (!door.os.files.Exists(name)) return;
  ClearScreen(door);
  std::string text = ReadWholeFile(door, name);
  if (!text.empty() && text.back() == '\x1a') text.pop_back();
  // The screen is already clear, and locally the sequence would wipe the status lines too.
  if (const size_t clear = text.find("\x1b[2J"); clear != std::string::npos)
    text.erase(clear, 4);

  TermState& term = door.term;
  // One interpreter serves all slices, since a cut may fall inside an escape sequence.
  AnsiScreen local(door.os.console.Screen());
  // The division drops the remainder, which goes out after the loop: 1000 bytes give 23 slices of
  // 43 and a rest of 11. Under 23 bytes all of it is rest.
  const size_t sliceSize = text.size() / kTitleSlices;
  const std::string_view all(text);
  for (int k = 0; k < kTitleSlices; ++k) {
    const std::string_view slice = all.substr(k * sliceSize, sliceSize);
    local.Write(slice);
    door.os.console.Refresh();
    std::optional<Key> key;
    if (term.localMode) {
      key = LocalKey(door);
    } else {
      CheckCarrier(door);
      key = RemoteKey(door);
      SendRemote(door, slice);
    }
    // S leaves at once: the remaining picture and the closing delay are skipped.
    if (key && key->Upper().Is('S')) return;
  }
  const std::string_view rest = all.substr(kTitleSlices * sliceSize);
  local.Write(rest);
  door.os.console.Refresh();
  if (!term.localMode) {
    CheckCarrier(door);
    SendRemote(door, rest);
  }
  Delay(door, 5);
}

void ShowInstructions(Door& door, int fg) {
  ShowMessage(door, kMsgInstructions, true);
  // Read whole, so that no file stays open while the pages wait for keys.
  const std::vector<std::string> lines =
      SplitLines(ReadWholeFile(door, std::string(kFileBase) + ".HPS"));
  int col = 1;
  int count = 0;
  for (std::string line : lines) {
    ++count;
    if (!line.empty() && line[0] == '~') {
      line[0] = ' ';
      // Centres the line about column 40: 20 characters start at 30, and the maximum keeps long
      // lines from starting left of column 1.
      col = std::max(1, 40 - static_cast<int>(line.size() / 2));
    }
    PutText(door, line, At{count + 3, col}, Colour{fg, kKeep});
    if (count == kInstructionLines) {
      ShowMessage(door, kMsgMore, false);
      // A ends the instructions; another accepted key goes on with the next page.
      if (GetKey(door, KeyFilter::kAlnum).Upper().Is('A')) return;
      ClearLines(door, 4, 1, 21);
      ClearLines(door, 23, 1, 23);
      count = 0;
    }
  }
  ShowMessage(door, kMsgLastPage, false);
  GetKey(door, KeyFilter::kAlnum);
  ClearLines(door, 23, 26, 23);
}

}  // namespace pr
