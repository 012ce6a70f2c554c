// Run-time failures. Only the error trap and the file operation unit look at DoorError.
#pragma once

#include <stdexcept>
#include <string>
#include <utility>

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
  // cause: what failed in the sysop's words, naming the file, e.g. "the disk is full (writing
  // PIP-RUSH.DAT)"; none where the number tells all there is.
  DoorError(int number, const std::string& detail, std::string cause = {})
      : std::runtime_error(detail), number_(number), cause_(std::move(cause)) {}
  explicit DoorError(int number) : DoorError(number, "error " + std::to_string(number)) {}
  // A failure only the sysop can mend (a file the door will not touch): never a sharing
  // conflict, so never retried, and its cause (by default its detail) names the file and why.
  static DoorError Refusal(int number, const std::string& detail,
                           const std::string& cause = {}) {
    DoorError error(number, detail, cause.empty() ? detail : cause);
    error.refusal_ = true;
    return error;
  }
  int Number() const { return number_; }
  bool IsRefusal() const { return refusal_; }
  // What the fatal report, the error file and the activity log tell the sysop beside the
  // number; empty when there is nothing more to tell.
  const std::string& Cause() const { return cause_; }

 private:
  int number_;
  std::string cause_;
  bool refusal_ = false;
};

}  // namespace pr
