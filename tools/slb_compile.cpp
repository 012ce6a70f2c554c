// slb-compile OUT.SLB file.txt...: builds the message library from its source files.
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "message_source.h"

namespace {

// Builds the library in two stages, so that one run reports the faults of every source file and a
// faulty set writes no library. The first stage takes each file's number from its name, then
// reads, parses and checks it into a map sorted by number; faults go to standard error and only
// set a flag. The second stage lays the messages out by number, encodes them and writes them
// beside the target before renaming. The exit status is 2 for missing arguments, 1 for a fault and
// 0 for a library written.
bool ReadFile(const std::string& path, std::string& bytes) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  std::ostringstream text;
  text << in.rdbuf();
  bytes = text.str();
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::cerr << "usage: slb-compile OUT.SLB file.txt...\n";
    return 2;
  }
  std::map<int, pr::LibraryMessage> byNumber;
  std::map<int, std::string> fileOf;
  bool failed = false;
  for (int k = 2; k < argc; ++k) {
    const std::string path = argv[k];
    const int number = pr::MessageNumberFromFileName(path);
    if (number < 1) {
      std::cerr << path << ": the file name must start with the message number\n";
      failed = true;
      continue;
    }
    if (fileOf.count(number)) {
      std::cerr << path << ": message " << number << " is also " << fileOf[number] << "\n";
      failed = true;
      continue;
    }
    // Claimed before the file is read, so a second file of the same number is reported even when
    // this one turns out to be unreadable or faulty.
    fileOf[number] = path;
    std::string source;
    if (!ReadFile(path, source)) {
      std::cerr << path << ": cannot read\n";
      failed = true;
      continue;
    }
    try {
      byNumber[number] = pr::ParseMessageSource(source);
    } catch (const pr::SourceError& e) {
      std::cerr << path << ": " << e.what() << "\n";
      failed = true;
      continue;
    }
    for (const std::string& fault : pr::CheckMessage(byNumber[number].text)) {
      std::cerr << path << ": " << fault << "\n";
      failed = true;
    }
  }
  if (failed) return 1;

  // Sized by the highest number, the map's last key: files 3 and 27 give 27 entries, 25 of them
  // left default. The map can't be empty here, since a file that added nothing has set the flag.
  std::vector<pr::LibraryMessage> messages(byNumber.rbegin()->first);
  for (auto& [number, message] : byNumber) messages[number - 1] = std::move(message);
  const std::string library = pr::EncodeLibrary(messages);
  const std::string out = argv[1];
  const std::string temp = out + ".tmp";
  {
    std::ofstream file(temp, std::ios::binary | std::ios::trunc);
    file.write(library.data(), static_cast<std::streamsize>(library.size()));
    if (!file) {
      std::cerr << temp << ": cannot write\n";
      return 1;
    }
  }
  // Replaces the library of an earlier build in one step, on Windows too (where std::rename
  // refuses an existing target).
  std::error_code error;
  std::filesystem::rename(temp, out, error);
  if (error) {
    std::cerr << out << ": cannot write\n";
    return 1;
  }
  return 0;
}
