// How a run ends: a visit's end thrown from wherever it is found, caught once by the spine.
#pragma once

#include <cstdint>

namespace pr {

// Why a visit ended; the activity log writes its text.
enum ExitReason : int16_t {
  kExitNone = 0,  // the program ends without a visit to finish (a tool, a stage message)
  kExitAlreadyPlayed = 2,
  kExitQuitBeforePlaying = 3,
  kExitNormal = 4,
  kExitNoAnsi = 5,
  kExitRefusedTime = 6,
  kExitTimeOut = 7,
  kExitCarrier = 8,
  kExitTimeUsed = 9,
  kExitForced = 10,
  kExitPlayerFileFull = 98,  // the player file holds as many records as its numbers can name
  kExitMaintenanceWait = 99,
};

// How the program ended, for its exit status: the error trap marks a stopped start and a
// fatal failure; every visit's end and every tool that ran its course is finished.
enum class ProgramEnd { kFinished, kStopped, kFailed };

// Thrown where a run's end is found. Only the spine catches it: it runs the exit procedure
// for the reason, closes the link and restores the terminal.
struct RunEnded {
  ExitReason reason = kExitNone;
};

// Ends the visit for the reason: the spine saves, updates and logs as the reason asks.
[[noreturn]] inline void EndVisit(ExitReason reason) { throw RunEnded{reason}; }
// Ends the program with nothing of a visit to finish.
[[noreturn]] inline void EndProgram() { throw RunEnded{kExitNone}; }

}  // namespace pr
