// slb-list: prints a message library back as its source text.
//   slb-list LIBRARY.SLB          every message to standard output
//   slb-list LIBRARY.SLB DIR      one source file per message into DIR
//   slb-list --ansi [--mono] LIBRARY.SLB N...
//                                 an ANSI picture of messages N... shown in turn (the first on
//                                 a cleared screen), with sample values in the macro fields
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "message_source.h"
#include "platform/errors.h"

namespace {

// Decodes a whole library into memory and shows it in one of two ways. The listing turns each used
// message into its source text, on standard output or in a file named after its number and label.
// The picture plays the chosen messages in turn onto one screen model, adds the status lines and
// prints the result as ANSI. Both go through the same loader, and in both, message N is entry N -
// 1 of the decoded vector.
int Usage() {
  std::cerr << "usage: slb-list LIBRARY.SLB [DIR]\n"
               "       slb-list --ansi [--mono] LIBRARY.SLB N...\n";
  return 2;
}

// Fills messages and returns true, or prints the reason and returns false. A decoder error and a
// result without entries both count as not being a library, so callers may rely on at least one
// entry.
bool Load(const std::string& path, std::vector<pr::LibraryMessage>& messages) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    std::cerr << path << ": cannot read\n";
    return false;
  }
  std::ostringstream bytes;
  bytes << in.rdbuf();
  try {
    messages = pr::DecodeLibrary(bytes.str());
  } catch (const pr::DoorError& e) {
    std::cerr << path << ": not a message library (" << e.what() << ")\n";
    return false;
  }
  if (messages.empty()) {
    std::cerr << path << ": not a message library (no index)\n";
    return false;
  }
  return true;
}

// An entry counts as unused only when it has no text and its label is empty or all blanks; a
// labelled message without text is still listed.
bool Unused(const pr::LibraryMessage& m) {
  return m.text.empty() && m.label.find_first_not_of(' ') == std::string::npos;
}

// Sample status lines on rows 24-25, so that a picture shows the caller's whole screen.
void DrawStatusLines(pr::ScreenModel& screen) {
  screen.SetWindow(1, pr::ScreenModel::kRows);
  screen.SetAttr(0x70);
  const char* lines[] = {
      " Baud: 2400 / Node 1                 Pip-Rush 2.2                KeyBrd  Time: 42",
      " User: [ANN CALLER *********]  [F1]=TimeUp   [F2]=TimeDn   [F7]=Chat   [F10]=BBS"};
  for (int k = 0; k < 2; ++k) {
    std::string line = lines[k];
    // Brings the line to exactly the screen's width, so the loop below can read a character for
    // every column.
    line.resize(pr::ScreenModel::kCols, ' ');
    for (int col = 1; col <= pr::ScreenModel::kCols; ++col)
      screen.Set(24 + k, col, pr::Cell{static_cast<uint8_t>(line[col - 1]), 0x70});
  }
}

// Here first is the index of the argument after --ansi. The --mono flag is recognised only in that
// place, before the library's name.
int Ansi(int argc, char** argv, int first) {
  bool mono = false;
  if (first < argc && std::string(argv[first]) == "--mono") {
    mono = true;
    ++first;
  }
  if (argc - first < 2) return Usage();
  std::vector<pr::LibraryMessage> messages;
  if (!Load(argv[first], messages)) return 1;
  pr::ScreenModel screen;
  for (int k = first + 1; k < argc; ++k) {
    // atoi gives 0 for a word that is not a number, so the range test below refuses it too.
    const int number = std::atoi(argv[k]);
    if (number < 1 || number > static_cast<int>(messages.size())) {
      std::cerr << "no message " << argv[k] << "\n";
      return 1;
    }
    // Only the first message asks for a cleared screen; later ones draw over what is there. With
    // arguments 3 12, message 12 is played on top of message 3.
    pr::RenderMessage(screen, messages[number - 1].text, pr::PreviewMacroValues(), k == first + 1,
                      mono);
  }
  // Drawn after the messages, so nothing they put on the screen can cover these rows.
  DrawStatusLines(screen);
  std::cout << pr::ScreenToAnsi(screen, pr::ScreenModel::kRows);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc >= 2 && std::string(argv[1]) == "--ansi") return Ansi(argc, argv, 2);
  if (argc != 2 && argc != 3) return Usage();
  std::vector<pr::LibraryMessage> messages;
  if (!Load(argv[1], messages)) return 1;
  const bool toDir = argc == 3;
  if (toDir) std::filesystem::create_directories(argv[2]);
  for (size_t k = 0; k < messages.size(); ++k) {
    // Skipping leaves the numbering alone: the name is made from k + 1, so message 5 stays 5 even
    // when 4 is unused.
    if (Unused(messages[k])) continue;
    const std::string name = pr::MessageFileName(static_cast<int>(k + 1), messages[k].label);
    const std::string source = pr::FormatMessageSource(messages[k]);
    if (!toDir) {
      std::cout << "==> " << name << " <==\n" << source;
      continue;
    }
    const std::filesystem::path path = std::filesystem::path(argv[2]) / name;
    // Binary mode keeps the line ends exactly as the formatter wrote them on every platform.
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << source;
    if (!out) {
      std::cerr << path.string() << ": cannot write\n";
      return 1;
    }
  }
  return 0;
}
