/*
 * Runs a Door on scripted input and simulated time. Tests queue keys, bytes, line room and
 * signals, each with the elapsed second it falls due. FakeWaiter moves the shared FakeClock to the
 * earliest event it is asked to watch, and the console and link, reading the same clock, then find
 * that event due. FakeWorld hands out the clock pointers before it builds the Door, and
 * ConnectCaller ties a link to the waiter.
 */
#include "fake_platform.h"

#include <cmath>
#include <fstream>
#include <random>
#include <sstream>
#include <stdexcept>

#include "door/dates.h"
#include "door/port_setting.h"
#include "platform/errors.h"
#include "system_files.h"
#include "term/screens/connect_term.h"

namespace pr::test {

void FakeClock::Advance(double seconds) {
  elapsed_ += seconds;
  now_.secondOfDay += seconds;
  // The shift is used up once and leaves elapsed_ alone, so scheduled events keep their moments.
  // It comes before the midnight loop so that a jump past midnight also turns the date.
  if (shift_ && elapsed_ >= shift_->first) {
    now_.secondOfDay += shift_->second;
    shift_.reset();
  }
  // From 86390, an advance of 20 gives 86410, which becomes second 10 of the next day.
  while (now_.secondOfDay >= 86400) {
    now_.secondOfDay -= 86400;
    if (++now_.day > DaysInMonth(now_.year, now_.month)) {
      now_.day = 1;
      if (++now_.month > 12) {
        now_.month = 1;
        ++now_.year;
      }
    }
  }
}

std::string FakeConsole::ReadKey() {
  if (!KeyWaiting()) return "";
  std::string key = keys_.front().value;
  keys_.pop_front();
  return key;
}

// Only the front key counts: keys come out in the order typed, even if a later one has an earlier
// time. The 1e-9 absorbs rounding when the clock is advanced by differences; without it a wait
// could end a hair before its key.
bool FakeConsole::KeyWaiting() const {
  const double now = clock_ ? clock_->Elapsed() : 0;
  return !keys_.empty() && keys_.front().at <= now + 1e-9;
}

bool FakeConsole::SysopKeyboard() const {
  const double now = clock_ ? clock_->Elapsed() : 0;
  // The tolerance is turned round here, so the keyboard is already gone when a wait for that
  // moment ends.
  return !keyboardGoesAt_ || now + 1e-9 < *keyboardGoesAt_;
}

std::optional<double> FakeConsole::NextKeyAt() const {
  if (keys_.empty()) return std::nullopt;
  return keys_.front().at;
}

std::string FakeConsole::RowText(int row) const {
  std::string text;
  for (int c = 1; c <= ScreenModel::kCols; ++c) text += static_cast<char>(screen_.At(row, c).ch);
  return text;
}

double FakeLink::Now() const { return clock_ ? clock_->Elapsed() : 0; }

void FakeLink::Send(std::string_view bytes) {
  sent_ += bytes;  // every byte the door sends, also to a line that is gone
  if (!CarrierLost() && !dropped_) queued_ += bytes;  // a dropped line takes nothing more
}

// Adds up the grants already due without taking them in, since Flush is what moves them into
// room_.
bool FakeLink::HasRoom() const {
  if (!room_) return true;
  size_t room = *room_;
  for (const auto& r : rooms_)
    if (r.at <= Now() + 1e-9) room += r.value;
  return room > 0;
}

std::optional<double> FakeLink::NextRoomAt() const {
  // Room now means a wait on the output ends at once; a stalled line with no grants gives no wake
  // time at all.
  if (HasRoom()) return Now();
  if (rooms_.empty()) return std::nullopt;
  return rooms_.front().at;
}

// Returns whether the queue is empty. With 10 bytes queued and room for 4, writes_ gains one entry
// of 4 bytes, 6 stay queued and the result is false. A lost carrier empties the queue, so it gives
// true.
bool FakeLink::Flush() {
  if (CarrierLost()) queued_.clear();
  while (!rooms_.empty() && rooms_.front().at <= Now() + 1e-9) {
    *room_ += rooms_.front().value;
    rooms_.pop_front();
  }
  const size_t n = room_ ? std::min(*room_, queued_.size()) : queued_.size();
  if (n > 0) {
    writes_.push_back(queued_.substr(0, n));
    queued_.erase(0, n);
    if (room_) *room_ -= n;
  }
  return queued_.empty();
}

void FakeLink::Drop() {
  dropped_ = true;
  queued_.clear();
}

bool FakeLink::ByteWaiting() {
  const double now = clock_ ? clock_->Elapsed() : 0;
  return !incoming_.empty() && incoming_.front().at <= now + 1e-9;
}

int FakeLink::ReadByte() {
  // Bytes are held unsigned, so FFh comes back as 255 and cannot be mistaken for this -1.
  if (!ByteWaiting()) return -1;
  int b = incoming_.front().value;
  incoming_.pop_front();
  return b;
}

bool FakeLink::CarrierLost() { return dropped_ || (dropAt_ && *dropAt_ <= Now() + 1e-9); }

std::optional<double> FakeLink::NextByteAt() const {
  std::optional<double> next;
  if (!incoming_.empty()) next = incoming_.front().at;
  // A carrier drop wakes a reader just as a byte does: with a byte at 8 and a drop at 5, the
  // answer is 5.
  if (dropAt_ && (!next || *dropAt_ < *next)) next = dropAt_;
  return next;
}

std::unique_ptr<Link> FakeLinkOpener::Open(const LinkRequest& request) {
  // Recorded before the failure check, so a test also sees the requests that were refused.
  requests_.push_back(request);
  if (fail_) throw DoorError(kErrDeviceIo, "no port");
  auto link = std::make_unique<FakeLink>();
  link->clock_ = clock_;
  last_ = link.get();
  return link;
}

Inherited FakeLinkOpener::Inspect(int fd) {
  const auto found = descriptors_.find(fd);
  return found == descriptors_.end() ? Inherited::kClosed : found->second;
}

bool FakeWaiter::TakeEndSignal() {
  // Nothing is reported until CatchEndSignals has been called.
  if (!endSignalsCaught_ || !endSignalAt_ || *endSignalAt_ > clock_.Elapsed()) return false;
  endSignalAt_.reset();
  return true;
}

// Each candidate time is raised to at least the present, so time never runs back. At 10 with 30
// seconds to wait, a key at 15 and an interrupt at 12, this call stops at 12 and the next can
// reach 15.
void FakeWaiter::WaitForInputOrRoom(double seconds, int fdA, int fdB, int outFd) {
  ++waits_;
  // A door waiting for keys no test will type would wait forever in fake time.
  if (clock_.Elapsed() > kRunawaySeconds)
    throw std::runtime_error("the door waited more than two fake days for input");
  if (seconds < 0) seconds = 0;
  auto watched = [&](int fd) { return fdA == fd || fdB == fd; };
  double target = clock_.Elapsed() + seconds;
  if (auto k = console_.NextKeyAt(); k && watched(kFakeConsoleFd))
    target = std::min(target, std::max(*k, clock_.Elapsed()));
  // Only a departure still ahead counts; one already past would end every later console wait at
  // once.
  if (auto g = console_.KeyboardGoesAt(); g && watched(kFakeConsoleFd) && *g > clock_.Elapsed())
    target = std::min(target, *g);
  if (link_ && watched(kFakeLinkFd)) {
    if (auto b = link_->NextByteAt()) target = std::min(target, std::max(*b, clock_.Elapsed()));
  }
  if (link_ && outFd == kFakeLinkOutFd) {
    if (auto r = link_->NextRoomAt()) target = std::min(target, std::max(*r, clock_.Elapsed()));
  }
  // Needs no watched descriptor. Until TakeEndSignal clears it, a due signal ends each wait
  // without time moving.
  if (endSignalAt_ && endSignalsCaught_) target = std::min(target, std::max(*endSignalAt_, clock_.Elapsed()));
  // An interrupt later than the target is kept for a later wait.
  if (interruptAt_ && *interruptAt_ < target) {
    target = std::max(*interruptAt_, clock_.Elapsed());
    interruptAt_.reset();
  }
  // A loop that waits again and again for what is already there never lets time move.
  stillWaits_ = target > clock_.Elapsed() ? 0 : stillWaits_ + 1;
  // Counts waits in a row that move no time, those of zero seconds included; any progress starts
  // the count again.
  if (stillWaits_ > kSpinWaits) throw std::runtime_error("the door is spinning on its waits");
  clock_.Advance(target - clock_.Elapsed());
}

double FakeRandom::Next() {
  ++draws_;
  if (values_.empty()) return 0.5;
  double v = values_.front();
  values_.pop_front();
  return v;
}

// Appends to the script, where Script replaces it. Faces must be 1 to 6; 3 and 6 queue draws for
// 4, 5, 3, 1, 2, 6, so each die's three draws differ.
void FakeRandom::ScriptFaces(int die1, int die2) {
  // Lands just inside the face's sixth of the range 0 to 1: face 4 gives 0.51, clear of rounding
  // at the edge 0.5.
  auto value = [](int face) { return (face - 1) / 6.0 + 0.01; };
  for (int face : {die1, die2}) {
    values_.push_back(value(face % 6 + 1));
    values_.push_back(value((face + 1) % 6 + 1));
    values_.push_back(value(face));
  }
}

std::optional<std::string> FakeEnvironment::Get(const std::string& name) const {
  auto it = vars_.find(name);
  if (it == vars_.end()) return std::nullopt;
  return it->second;
}

TempDir::TempDir() {
  static std::mt19937_64 gen{std::random_device{}()};
  auto base = std::filesystem::temp_directory_path();
  for (;;) {
    path_ = base / ("pip-rush-test-" + std::to_string(gen()));
    // False means the name is already taken, so another is drawn; a directory is never shared with
    // an earlier one.
    if (std::filesystem::create_directory(path_)) break;
  }
}

TempDir::~TempDir() {
  std::error_code ec;
  // The error code form keeps a failed removal from throwing out of the destructor.
  std::filesystem::remove_all(path_, ec);
}

void TempDir::Write(const std::string& name, const std::string& bytes) const {
  std::ofstream out(path_ / name, std::ios::binary | std::ios::trunc);
  out << bytes;
}

std::string TempDir::Read(const std::string& name) const {
  // A file that cannot be opened reads as an empty string; use Exists to tell the two apart.
  std::ifstream in(path_ / name, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

bool TempDir::Exists(const std::string& name) const {
  return std::filesystem::exists(path_ / name);
}

std::filesystem::path BuiltDataDir() { return PIP_RUSH_DATA_DIR; }

namespace {

// The real file layer on the fake clock: a held lock is never waited for in real time, which
// the fake clock would not see pass; the door's retry pauses pass on the fake clock instead.
class NoLockWaits : public FileSystem {
 public:
  // Any other virtual function of FileSystem runs the base class's version, not that of files_.
  explicit NoLockWaits(std::unique_ptr<FileSystem> files) : files_(std::move(files)) {}
  std::unique_ptr<File> Open(const std::string& name, OpenMode mode, OpenKind kind,
                             bool multiNode) override {
    return files_->Open(name, mode, kind, multiNode);
  }
  bool Exists(const std::string& name) override { return files_->Exists(name); }
  void Remove(const std::string& name) override { files_->Remove(name); }
  void Rename(const std::string& from, const std::string& to) override { files_->Rename(from, to); }
  std::vector<std::string> List() override { return files_->List(); }
  std::string Resolve(const std::string& name) override { return files_->Resolve(name); }

 private:
  std::unique_ptr<FileSystem> files_;
};

}  // namespace

FakeWorld::FakeWorld() {
  console.clock_ = &clock;
  links.clock_ = &clock;
  files = std::make_unique<NoLockWaits>(MakeSystemFileSystem(dir.Path()));
  // Built from *files, and the Door from *platform, so these steps must keep their order.
  platform = std::make_unique<Platform>(
      Platform{clock, *files, console, waiter, random, env, links, watch});
  door = std::make_unique<Door>(*platform);
  ConnectTerm(*door);
}

// Members go in reverse order of declaration: the door first, the temporary directory last.
FakeWorld::~FakeWorld() = default;

void FakeWorld::InstallData() const {
  for (const char* name : {"PIP-RUSH.SLB", "PIP-RUSH.ANS", "PIP-RUSH.ASC", "PIP-RUSH.HPS"}) {
    auto from = BuiltDataDir() / name;
    // A data file that was not built is passed over silently.
    if (std::filesystem::exists(from))
      std::filesystem::copy_file(from, dir.Path() / name,
                                 std::filesystem::copy_options::overwrite_existing);
  }
}

void FakeWorld::StartGame(int seconds) {
  door->caller.doorState = DoorState::kInGame;
  // At 14:00:00, 600 seconds give a start of 50400 and an end of 51000.
  door->caller.startTime = WholeSecond(clock.Now().secondOfDay);
  door->caller.endTime = door->caller.startTime + seconds;
  door->caller.secondsLeft = seconds;
  door->term.callerDisplay = Display::kColour;
}

FakeLink& FakeWorld::ConnectCaller() {
  door->link = links.Open(LinkRequest{ParsePortSetting("1"), "", false});
  // Without this the waiter would not wake for the caller's bytes, room or carrier drop. The door
  // owns the link, so the returned reference lasts only while the door keeps it.
  waiter.link_ = links.last_;
  door->term.localMode = false;
  door->term.portOpen = true;
  return *links.last_;
}

}  // namespace pr::test
