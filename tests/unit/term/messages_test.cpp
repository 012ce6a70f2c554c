/*
 * Keeps the message constants in the header in step with the message source files. The folder's
 * file names and the header's text are each turned into a map from constant name to number, and
 * the maps are then compared in both directions. ConstantOf holds the naming rule and has a test
 * of its own.
 */
#include "term/line/messages.h"

#include <gtest/gtest.h>

#include <cctype>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <sstream>
#include <string>

namespace pr::test {
namespace {

namespace fs = std::filesystem;

// The path comes from the build as a macro, so the tests find the sources whatever directory they
// run in.
const fs::path kSourceDir = PIP_RUSH_SOURCE_DIR;

// The constant a message source file is named by: "028-doubles.txt" gives kMsgDoubles, 28.
std::pair<std::string, int> ConstantOf(const std::string& fileName) {
  // Static, so the pattern is built once and not for each file in the folder.
  static const std::regex kFile(R"(^(\d+)-([a-z0-9-]+)\.txt$)");
  std::smatch match;
  // The empty name tells the caller that the file name does not fit the pattern.
  if (!std::regex_match(fileName, match, kFile)) return {"", 0};
  std::string name = "kMsg";
  bool wordStart = true;
  for (char c : match[2].str()) {
    if (c == '-') {
      wordStart = true;
      continue;
    }
    // Drops hyphens and raises the letter after each: "choose-a-day" gives kMsgChooseADay.
    name += wordStart ? static_cast<char>(std::toupper(static_cast<unsigned char>(c))) : c;
    wordStart = false;
  }
  // std::stoi reads decimal by default, so the leading zero of "028" does not make it octal.
  return {name, std::stoi(match[1].str())};
}

std::map<std::string, int> FolderConstants() {
  std::map<std::string, int> constants;
  for (const fs::directory_entry& entry : fs::directory_iterator(kSourceDir / "data/messages")) {
    const std::string fileName = entry.path().filename().string();
    const auto [name, number] = ConstantOf(fileName);
    // EXPECT lets the loop go on, so one run lists all misnamed files.
    EXPECT_FALSE(name.empty()) << fileName << " is not named number-label.txt";
    if (!name.empty()) constants[name] = number;
  }
  return constants;
}

std::map<std::string, int> HeaderConstants() {
  std::ifstream file(kSourceDir / "src/term/line/messages.h");
  std::stringstream text;
  text << file.rdbuf();
  // The regex iterator below keeps pointing into this string, so it must stay alive and unchanged
  // during the loop.
  const std::string header = text.str();
  // Matches only this exact spelling and spacing; a constant declared differently would be
  // reported as not there.
  static const std::regex kConstant(R"(inline constexpr int (kMsg\w+) = (\d+);)");
  std::map<std::string, int> constants;
  for (std::sregex_iterator it(header.begin(), header.end(), kConstant), end; it != end; ++it) {
    const std::string name = (*it)[1].str();
    // Must come before the assignment, which creates the entry.
    EXPECT_EQ(constants.count(name), 0u) << name << " is declared twice";
    constants[name] = std::stoi((*it)[2].str());
  }
  return constants;
}

TEST(MessageNamesTest, HeaderAndMessageFolderAgreeBothWays) {
  const std::map<std::string, int> folder = FolderConstants();
  const std::map<std::string, int> header = HeaderConstants();
  // An empty folder stops the test here, before each header constant is reported in turn.
  ASSERT_FALSE(folder.empty());
  for (const auto& [name, number] : folder) {
    const auto it = header.find(name);
    if (it == header.end()) {
      ADD_FAILURE() << "message " << number << " has no constant " << name;
    } else {
      EXPECT_EQ(it->second, number) << name;
    }
  }
  // The numbers were compared above, so only names without a file are left to find.
  for (const auto& [name, number] : header)
    EXPECT_EQ(folder.count(name), 1u) << name << " = " << number << " has no source file";
}

TEST(MessageNamesTest, FileNamesGiveTheirConstant) {
  EXPECT_EQ(ConstantOf("028-doubles.txt"), std::make_pair(std::string("kMsgDoubles"), 28));
  EXPECT_EQ(ConstantOf("031-choose-a-day.txt"), std::make_pair(std::string("kMsgChooseADay"), 31));
  EXPECT_EQ(kMsgDoubles, 28);
  EXPECT_EQ(kMsgChooseADay, 31);
}

}  // namespace
}  // namespace pr::test
