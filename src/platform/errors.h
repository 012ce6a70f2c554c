// Run-time failures. Only the error trap and the file operation unit look at DoorError.
#pragma once

#include <stdexcept>
#include <string>

namespace pr {

// Error numbers of the run-time failures the door knows.
enum ErrorNumber : int {
  kErrIllegalCall = 5,
  kErrOverflow = 6,
  kErrBadFileNumber = 52,
  kErrFileNotFound = 53,
  kErrDeviceIo = 57,
  kErrFileExists = 58,
  kErrPastEnd = 62,
  kErrBadFileName = 64,
  kErrPermission = 70,
  kErrPathNotFound = 76,
  kErrDoorRaised = 255,
};

// A run-time failure carrying the number the error trap and the error file use.
class DoorError : public std::runtime_error {
 public:
  DoorError(int number, const std::string& detail)
      : std::runtime_error(detail), number_(number) {}
  explicit DoorError(int number) : DoorError(number, "error " + std::to_string(number)) {}
  // A failure only the sysop can mend (a file the door will not touch): never a sharing
  // conflict, so never retried, and its detail, which names the file and why, is reported.
  static DoorError Refusal(int number, const std::string& detail) {
    DoorError error(number, detail);
    error.refusal_ = true;
    return error;
  }
  int Number() const { return number_; }
  bool IsRefusal() const { return refusal_; }

 private:
  int number_;
  bool refusal_ = false;
};

}  // namespace pr
