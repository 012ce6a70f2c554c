/*
 * Builds a throwaway directory for a door to run in, fills it with shipped and test files, and
 * parses what the door leaves there. Write and Read move raw bytes and the other file methods are
 * built on them, so line ends and binary records stay exact. MessageTexts reads the directory's
 * own copy of the message library, which lets tests look for a message on a screen without
 * repeating its words. The free functions make the configuration and drop file lines that tests
 * adjust before writing them.
 */
#include "door_dir.h"

#include <fcntl.h>

#include <cctype>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "standings/champions.h"
#include "standings/player_file.h"
#include "terminal_screen.h"

namespace pr::e2e {
namespace {

namespace fs = std::filesystem;

// Reads four bytes, lowest first: 10 27 00 00 (hex) gives 2710h, which is 10000. The caller must
// make sure that at + 4 is within the bytes.
int32_t Int32At(const std::string& bytes, size_t at) {
  uint32_t v = 0;
  for (int i = 3; i >= 0; --i) v = (v << 8) | static_cast<uint8_t>(bytes[at + i]);
  return static_cast<int32_t>(v);
}

std::string Trim(std::string s) {
  while (!s.empty() && s.back() == ' ') s.pop_back();
  size_t start = s.find_first_not_of(' ');
  return start == std::string::npos ? std::string() : s.substr(start);
}

}  // namespace

DoorDir::DoorDir() {
  std::string pattern = (fs::temp_directory_path() / "pip-rush-e2e-XXXXXX").string();
  // mkdtemp writes the final name over the X's in place, so path_ can be set only afterwards.
  if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
  path_ = pattern;
  for (const char* name : {"PIP-RUSH.SLB", "PIP-RUSH.ANS", "PIP-RUSH.ASC", "PIP-RUSH.HPS"}) {
    fs::path from = fs::path(PIP_RUSH_DATA_DIR) / name;
    if (fs::exists(from)) fs::copy_file(from, path_ / name);
  }
}

DoorDir::~DoorDir() {
  // With an error code, remove_all reports a failed removal there instead of throwing from the
  // destructor.
  std::error_code ec;
  fs::remove_all(path_, ec);
}

void DoorDir::WriteConfig(const std::vector<std::string>& lines) const {
  Write("PIP-RUSH.CFG", CrLfText(lines));
}

void DoorDir::Write(const std::string& name, std::string_view bytes) const {
  fs::path target = path_ / name;
  fs::create_directories(target.parent_path());
  std::ofstream out(target, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// A file that cannot be opened reads as empty, so LogLines, ErrorLines and Players then return
// empty lists.
std::string DoorDir::Read(const std::string& name) const {
  std::ifstream in(path_ / name, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

bool DoorDir::Exists(const std::string& name) const { return fs::exists(path_ / name); }

void DoorDir::Remove(const std::string& name) const { fs::remove(path_ / name); }

std::vector<std::string> DoorDir::LogLines() const { return SplitCrLf(Read("PIP-RUSH.LOG")); }

std::vector<std::string> DoorDir::ErrorLines() const { return SplitCrLf(Read("PIP-RUSH.ERR")); }

void DoorDir::WritePlayerFile(std::string_view bytes) const {
  // A champions file the test wrote earlier is kept.
  if (!Exists("PIP-RUSH.CHP"))
    Write("PIP-RUSH.CHP", EncodeChampionRecord(NewChampionRecord(LocalTime{1996, 4, 1, 0})));
  Write("PIP-RUSH.DAT", bytes);
}

std::vector<PlayerRecord> DoorDir::Players() const {
  std::string bytes = Read("PIP-RUSH.DAT");
  std::vector<PlayerRecord> records;
  // An incomplete record at the end of the file is left out.
  for (size_t at = 0; at + kPlayerRecordSize <= bytes.size(); at += kPlayerRecordSize)
    records.push_back(DecodePlayerRecord(bytes.substr(at, kPlayerRecordSize)));
  return records;
}

std::vector<std::string> DoorDir::MessageTexts(int number) const {
  std::string library = Read("PIP-RUSH.SLB");
  // The library starts with 28-byte entries, and message 35 has its entry at 34 * 28 = 952. The
  // first four bytes of an entry are the text's position, counted from 1, and the next four its
  // length.
  size_t entry = static_cast<size_t>(number - 1) * 28;
  if (number < 1 || entry + 8 > library.size()) return {};
  int32_t position = Int32At(library, entry);
  int32_t length = Int32At(library, entry + 4);
  if (position < 1 || length < 0 || static_cast<size_t>(position - 1 + length) > library.size())
    return {};
  std::string text = library.substr(static_cast<size_t>(position - 1), static_cast<size_t>(length));

  std::vector<std::string> pieces;
  std::string piece;
  auto endPiece = [&] {
    piece = Trim(piece);
    if (!piece.empty()) pieces.push_back(Cp437ToUtf8Text(piece));
    piece.clear();
  };
  for (size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    if (c == '\x1b' && i + 1 < text.size()) {
      char code = text[i + 1];
      if (code == 'F' || code == 'B' || code == 'J' || code == 'P') {
        endPiece();
        // Leaves i on the code's last byte, and the loop steps past it: with Esc at 10, F at 11
        // and its argument at 12, reading goes on at 13. P has two argument bytes.
        i += code == 'P' ? 3 : 2;
      } else {
        // After Esc, a character that is none of these codes is kept as text and does not end the
        // piece.
        piece += code;
        ++i;
      }
    } else if (c == '@') {
      endPiece();
      size_t close = text.find('@', i + 1);
      // A field without a closing @ drops the rest of the message.
      i = close == std::string::npos ? text.size() : close;
    } else if (c == '\r' || c == '\n') {
      endPiece();
    } else {
      piece += c;
    }
  }
  endPiece();
  return pieces;
}

std::string DoorDir::MessageSample(int number) const {
  std::string best;
  // Starting at -1 lets a piece without letters be chosen when there is nothing better. On a tie
  // the earlier piece stays.
  int bestLetters = -1;
  for (const std::string& piece : MessageTexts(number)) {
    int letters = 0;
    for (unsigned char c : piece) letters += std::isalpha(c) ? 1 : 0;
    if (letters > bestLetters && piece.size() <= 70) {
      best = piece;
      bestLetters = letters;
    }
  }
  return best;
}

std::vector<std::string> StandardConfig() {
  return {"0",          "N",          "The Dice Den", "Ann Sysop", "DOOR.SYS",
          "",           "LOG",        "BULL.ASC",     "BULL.ANS",  "Synchronet",
          "Roll well!", "3",          "2",            "20"};
}

std::vector<std::string> DoorSysLines(const DoorSysCaller& caller) {
  return {caller.local ? "COM0:" : "COM1:",
          caller.speed,
          "8",
          "1",
          caller.speed,
          "Y",
          "Y",
          "Y",
          "Y",
          caller.name,
          "Springfield, ST",
          "555-555-0100",
          "555-555-0101",
          "SECRET",
          "110",
          "12",
          "03-31-1996",
          std::to_string(caller.minutes * 60),
          std::to_string(caller.minutes),
          caller.graphics,
          "23",
          "Y",
          "1,2,3,4,5,6,7",
          "1",
          "12-31-1999",
          "7",
          "Z",
          "0",
          "0",
          "0",
          "9999",
          "01-01-1970",
          "C:\\BBS\\MAIN\\",
          "C:\\BBS\\GEN\\",
          "Ann Sysop",
          caller.alias,
          "00:00",
          "Y",
          "Y",
          "Y",
          "7",
          "0",
          "03-31-1996",
          "14:00",
          "13:00",
          "999",
          "0",
          "0",
          "0",
          "Regular caller",
          "0",
          "0"};
}

std::string CrLfText(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) text += line + "\r\n";
  return text;
}

// A final CR LF adds no empty line, but an empty line in between is kept: "a", CR LF, CR LF, "b"
// gives "a", "" and "b". A last line without CR LF is returned too.
std::vector<std::string> SplitCrLf(std::string_view text) {
  std::vector<std::string> lines;
  while (!text.empty()) {
    size_t end = text.find("\r\n");
    if (end == std::string_view::npos) {
      lines.emplace_back(text);
      break;
    }
    lines.emplace_back(text.substr(0, end));
    text.remove_prefix(end + 2);
  }
  return lines;
}

bool HoldAsAnotherNode(int fd) {
  // The zeroed length makes the lock reach to the end of the file however far it grows, and open
  // file description locks require the zeroed l_pid.
  struct flock whole {};
  whole.l_type = F_WRLCK;
  whole.l_whence = SEEK_SET;
  // Such a lock conflicts even with one taken through another open in the same process, and
  // F_OFD_SETLK fails at once instead of waiting.
  return fcntl(fd, F_OFD_SETLK, &whole) == 0;
}

}  // namespace pr::e2e
