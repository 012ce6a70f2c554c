// The state of one run of the door, handed by reference to every subsystem.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "door/key.h"
#include "door/run_end.h"
#include "platform/platform.h"

namespace pr {

inline constexpr const char* kGameTitle = "Pip-Rush";
inline constexpr const char* kFileBase = "PIP-RUSH";
inline constexpr const char* kShortForm = "PR";
// The project's VERSION in CMakeLists.txt, the one place it is set.
inline constexpr const char* kVersion = PIP_RUSH_VERSION;
inline constexpr const char* kCreditLine = "A Pip-Rush production for BBS sysops everywhere";

// The configuration file's values.
struct DoorConfig {
  std::string portSetting;  // port part once the drop file reader has split it
  std::string irqSetting;   // text after the first "/" of the port setting
  bool multiNode = false;
  std::string bbsName;
  std::string sysopName;
  std::string dropFileName;
  std::string dropFilePath;  // directory text joined with the file name
  bool keepLog = false;
  std::string asciiBulletin;
  std::string ansiBulletin;
  std::string bbsType;
  std::string comment;
  int handsPerDay = 1;
  int extraDaysPerDay = 0;
  int playAheadStartDay = 31;
};

// How far the run has come: the caller's time runs out only once the game runs.
enum class DoorState : int16_t {
  kBeforeStart = 0,
  kStarting = 1,  // from the door start until the game part begins
  kInGame = 2,
};

// The caller of this run and the run's progress.
struct CallerInfo {
  std::string userName;
  std::string speedText;
  std::string nodeText;
  bool ripGraphics = false;
  // The line the drop file hands over (DOOR32.SYS), opened in place of the port setting's.
  std::optional<PortTarget> line;
  int32_t secondsLeft = 0;
  int32_t startTime = 0;
  int32_t endTime = 0;
  int32_t adjustedMinutes = 0;
  std::string logInLine;
  int16_t minutesLeft = 0;
  int16_t lastShownMinutes = 0;
  DoorState doorState = DoorState::kBeforeStart;
  int16_t exitReason = 0;
};

// What a screen shows: the caller's as his drop file or his answer says, the sysop's as his
// terminal can.
enum class Display : int16_t {
  kNoAnsi = 0,  // the drop file reports no ANSI: the caller is asked
  kColour = 1,
  kMono = 2,
};

struct Door;

// The terminal state shared by the output and input layers.
struct TermState {
  bool localMode = false;
  Display callerDisplay = Display::kNoAnsi;
  Display localDisplay = Display::kColour;
  int16_t curFg = 7;
  int16_t curBg = 0;
  bool fossilInUse = false;
  bool utf8Caller = false;  // the caller's terminal shows UTF-8: glyphs go out as Unicode
  bool portOpen = false;
  bool hotKeysActive = false;
  std::string hotKeys;
  // Shared by the hot-key menus: the key ShowMessage read after its last write while
  // hotKeysActive, which stops it when it is one of hotKeys.
  std::optional<Key> hotKey;
  double lastActivity = 0;  // the clock's monotonic reading at the last key
  std::string callerAhead;  // the caller's bytes read after an ESC that were no cursor key
  bool chatEnded = false;
  bool sending = false;    // the caller's output is being written: a nested send only queues
  bool chatAsked = false;  // F7 came while the door waited to send: the next key wait chats
  bool keyboardFlag = false;
  std::string eraseLocal;   // erases the character left of the local cursor
  std::string eraseRemote;  // BS, blank, BS for the caller
  // Handed down to the line by the floors of term/ above it when the door is put together
  // (ConnectTerm): one pass of the wait for the caller's line to take more output, and the
  // showing of a library message. Unset, the line waits with no checks and shows nothing.
  void (*waitForLineRoom)(Door& door, double seconds) = nullptr;
  void (*showMessage)(Door& door, int msgNo, bool clearFirst) = nullptr;
};

// The step of the door start that is running, so that a failure there can be explained.
enum class FailStage : int16_t {
  kNone = 0,             // the door start is over
  kCommandLine = 1,      // the command line, the setup tool or the league processing
  kConfig = 2,           // reading the configuration file
  kDropFileMissing = 3,  // no drop file where the configuration says
  kDropFile = 4,         // reading the drop file
  kCallerTime = 8,       // from setting the caller's time to the end of the door start
  kDropFormat = 10,      // a drop-file name of no known format
  kLeagueRun = 11,       // the league processing: a failure is reported, logged and fatal
};

// Start-up bookkeeping of the error trap and the command line.
struct RunState {
  FailStage failStage = FailStage::kNone;
  bool reported = false;
  ProgramEnd end = ProgramEnd::kFinished;  // what the exit status tells the host
  bool exiting = false;     // the exit procedure runs: a hang-up now only silences the line
  std::string commandTail;  // upper-cased, without the values of NODE and DROP
  std::optional<std::string> nodeWord;      // NODE n: the node number, upper-cased
  std::optional<std::string> dropFileWord;  // DROP path: the drop file, as typed
  bool tailFault = false;  // NODE or DROP without a value it can take
  bool splitSwitch = false;
  bool aliasSwitch = false;
  std::string configName = "PIP-RUSH.CFG";
};

inline constexpr int kPlayerRecordSize = 504;

// One record of the player file. Arrays are indexed by day of month; element 0 is unused.
struct PlayerRecord {
  std::string name;                            // 30 characters in the file
  std::array<int64_t, 32> dailyScore{};        // currency: value x 10,000
  int64_t monthlyScore = 0;                    // currency
  int16_t daysPlayed = 0;
  int16_t wins = 0;
  std::array<int16_t, 32> handsAllowed{};
  std::array<int16_t, 32> handsPlayed{};
  int16_t freeHands = 0;
  std::string lastPlayed;                      // "mm-dd-yyyy"
  std::array<bool, 32> playedDay{};
  int16_t extraDays = 0;
};

// The extra day waiting for a caller who entered without hands left, until he chooses one.
enum class ExtraMode : int16_t {
  kNone = 0,
  kMissedDays = 1,  // an extra day among the missed ones
  kPlayAhead = 2,   // an extra day among the days to come
};

// The caller's visit: his record and the daily bookkeeping around it.
// The most players a file holds: the most records the int16 record numbers can name.
inline constexpr int kMostPlayers = 32767;

struct Visit {
  PlayerRecord record;
  int16_t playerRecNo = 0;
  int16_t playDay = 0;
  // Whole points, wide enough for any stored total; play keeps them within the int32 range.
  int64_t todayScore = 0;
  int64_t monthScore = 0;
  bool mayPlay = false;
  int16_t missedDays = 0;
  int16_t aheadDays = 0;
  ExtraMode extraMode = ExtraMode::kNone;
  int16_t extraDaysThisVisit = 0;
  bool scoresFromMenu = false;
  bool leagueActive = false;
  int16_t leagueNumber = 0;  // this BBS's member number in LEAGUE.PR; 0 when not a member
  // The player file the caller's record number belongs to: the month's file until a month
  // close replaces it.
  std::optional<FileId> playerFile;
};

// The hand in play.
struct HandState {
  std::array<bool, 10> tileOpen{};    // 1..9
  std::array<bool, 10> tilePicked{};  // 1..9
  int16_t openSum = 45;
  int16_t pickedSum = 0;
  int16_t die1 = 0;
  int16_t die2 = 0;
  int16_t rollTotal = 0;
  bool mayRoll = true;
  bool mayPick = false;
  bool boxShut = false;
  bool endedByBust = false;  // the hand ended on a throw above the open tiles: no continuing
  int16_t cursorTile = 1;
};

struct Door {
  explicit Door(Platform& platform) : os(platform) {}
  Platform& os;
  DoorConfig config;
  CallerInfo caller;
  TermState term;
  RunState run;
  Visit visit;
  HandState hand;
  std::unique_ptr<Link> link;  // the caller's line while portOpen
};

}  // namespace pr
