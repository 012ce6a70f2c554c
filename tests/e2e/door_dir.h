// A temporary door directory with the shipped data files, the files a test puts there, and
// readers for the files the door leaves behind.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "door/door.h"

namespace pr::e2e {

class DoorDir {
 public:
  // Copies PIP-RUSH.SLB, .ANS, .ASC and .HPS from the build.
  DoorDir();
  ~DoorDir();
  DoorDir(const DoorDir&) = delete;
  DoorDir& operator=(const DoorDir&) = delete;

  const std::filesystem::path& Path() const { return path_; }

  // PIP-RUSH.CFG from the lines given, each ended by CR LF.
  void WriteConfig(const std::vector<std::string>& lines) const;
  // A file below the directory; missing directories on the way are made.
  void Write(const std::string& name, std::string_view bytes) const;
  std::string Read(const std::string& name) const;
  bool Exists(const std::string& name) const;
  void Remove(const std::string& name) const;

  // The lines of PIP-RUSH.LOG and PIP-RUSH.ERR, split at CR LF.
  std::vector<std::string> LogLines() const;
  std::vector<std::string> ErrorLines() const;
  // Every record of PIP-RUSH.DAT.
  std::vector<PlayerRecord> Players() const;
  // PIP-RUSH.DAT with the bytes given, as the player file of a month the maintenance has
  // begun (April 1996, the month of the tests' clock): without a champions file the door
  // would start afresh and delete it.
  void WritePlayerFile(std::string_view bytes) const;

  // The plain text pieces of a message of the shipped library (between its control codes
  // and fields), as UTF-8.
  std::vector<std::string> MessageTexts(int number) const;
  // The piece that tells the message apart on a screen: the one with the most letters.
  std::string MessageSample(int number) const;

 private:
  std::filesystem::path path_;
};

// Configuration lines 1-14: a single-node door with its log, 3 hands a day, 2 extra days,
// play-ahead from the 20th, drop file DOOR.SYS in the door directory.
std::vector<std::string> StandardConfig();

// A DOOR.SYS of 52 lines for one caller.
struct DoorSysCaller {
  std::string name = "JOHN DOE";
  bool local = true;   // line 1 "COM0:" rather than "COM1:"
  std::string speed = "19200";
  int minutes = 45;
  std::string graphics = "GR";
  std::string alias = "";
};
std::vector<std::string> DoorSysLines(const DoorSysCaller& caller);
// Lines joined, each ended by CR LF.
std::string CrLfText(const std::vector<std::string>& lines);
std::vector<std::string> SplitCrLf(std::string_view text);

// Holds the open file as another node's exclusive open does: the write lock of the whole
// file, on the open file description of fd, until fd is closed. False when it is refused.
bool HoldAsAnotherNode(int fd);

}  // namespace pr::e2e
