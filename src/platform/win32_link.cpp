// The caller's line on Windows: the socket handle a host names in DOOR32.SYS, inherited.
// The handle is read and written as a file, with overlapped I/O: every Windows socket of the
// system's own providers is such a handle, and a socket inherited from another process is one
// the WinSock calls of this process may not know. One read and one write are under way at a
// time; their events are what the waits wake for.
#include <windows.h>

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/caller_stream.h"
#include "platform/errors.h"
#include "platform/link.h"
#include "platform/win32_line.h"
#include "platform/win32_wait.h"

namespace pr {

namespace {

constexpr DWORD kReadChunk = 4096;
// The most handed to one write: a line that takes it all can take more.
constexpr size_t kWriteChunk = 64 * 1024;

HANDLE HandleOf(int value) { return LongToHandle(value); }

// One overlapped transfer on the line and its event (manual reset: it stays signalled until
// the next transfer starts, so a wait that begins after the end still wakes).
struct Transfer {
  OVERLAPPED overlapped{};
  std::string buffer;
  bool pending = false;

  Transfer() { overlapped.hEvent = CreateEventW(nullptr, TRUE, FALSE, nullptr); }
  ~Transfer() {
    if (overlapped.hEvent) CloseHandle(overlapped.hEvent);
  }
  Transfer(const Transfer&) = delete;
  Transfer& operator=(const Transfer&) = delete;

  void Reset() {
    const HANDLE event = overlapped.hEvent;
    overlapped = OVERLAPPED{};
    overlapped.hEvent = event;
  }
};

enum class Outcome { kDone, kPending, kFailed };

class HandleLink : public Link {
 public:
  HandleLink(HANDLE line, Telnet telnet) : line_(line) {
    if (!read_.overlapped.hEvent || !write_.overlapped.hEvent)
      throw DoorError(kErrDeviceIo, "no event for the caller's line");
    if (telnet != Telnet::kNever) stream_.StartTelnet();
    StartRead();
  }
  ~HandleLink() override { Close(); }
  HandleLink(const HandleLink&) = delete;
  HandleLink& operator=(const HandleLink&) = delete;

  void Send(std::string_view bytes) override {
    if (!lost_ && !closed_) stream_.Send(bytes);
  }

  bool Flush() override {
    while (!lost_ && !closed_) {
      if (write_.pending && !FinishWrite()) break;
      if (out_.empty()) break;
      StartWrite();
    }
    if (lost_ || closed_) out_.clear();
    return out_.empty() && !write_.pending;
  }

  size_t Pending() const override {
    return out_.size() + (write_.pending ? write_.buffer.size() : 0);
  }

  int OutputFd() const override {
    return write_.pending && !lost_ && !closed_ ? WaitToken(write_.overlapped.hEvent) : -1;
  }

  void Drop() override {
    lost_ = true;
    out_.clear();
    CancelTransfer(write_);
  }

  bool ByteWaiting() override {
    if (!stream_.Empty()) return true;
    Fill();
    return !stream_.Empty();
  }

  int ReadByte() override { return ByteWaiting() ? stream_.Take() : -1; }

  bool CarrierLost() override {
    if (lost_ || closed_) return lost_;
    if (stream_.Empty()) Fill();
    return lost_;
  }

  int InputFd() const override {
    return closed_ || lost_ ? -1 : WaitToken(read_.overlapped.hEvent);
  }

  void Close() override {
    if (closed_) return;
    closed_ = true;
    CancelTransfer(read_);
    CancelTransfer(write_);
    stream_.Stop();
  }

 private:
  // A transfer's end, without waiting for it.
  Outcome Finish(Transfer& transfer, DWORD& moved) {
    moved = 0;
    if (GetOverlappedResult(line_, &transfer.overlapped, &moved, FALSE)) {
      transfer.pending = false;
      return Outcome::kDone;
    }
    if (GetLastError() == ERROR_IO_INCOMPLETE) return Outcome::kPending;
    transfer.pending = false;
    return Outcome::kFailed;
  }

  // Stops a transfer under way and waits for the system to let its buffer go.
  void CancelTransfer(Transfer& transfer) {
    if (!transfer.pending) return;
    CancelIoEx(line_, &transfer.overlapped);
    DWORD moved = 0;
    GetOverlappedResult(line_, &transfer.overlapped, &moved, TRUE);
    transfer.pending = false;
  }

  void StartRead() {
    if (lost_ || closed_ || read_.pending) return;
    read_.Reset();
    read_.buffer.resize(kReadChunk);
    if (ReadFile(line_, read_.buffer.data(), kReadChunk, nullptr, &read_.overlapped) ||
        GetLastError() == ERROR_IO_PENDING)
      read_.pending = true;
    else
      lost_ = true;  // the handle is no line (closed, or never one)
  }

  // Takes what the read under way brought, and starts the next one.
  void Fill() {
    while (read_.pending && !lost_ && !closed_) {
      DWORD moved = 0;
      const Outcome outcome = Finish(read_, moved);
      if (outcome == Outcome::kPending) return;
      if (outcome == Outcome::kFailed || moved == 0) {
        lost_ = true;  // the caller hung up: end of the stream, a reset, an aborted line
        return;
      }
      const std::string_view bytes(read_.buffer.data(), moved);
      stream_.Received(bytes);
      StartRead();
    }
  }

  void StartWrite() {
    const size_t size = out_.size() < kWriteChunk ? out_.size() : kWriteChunk;
    write_.Reset();
    write_.buffer.assign(out_, 0, size);
    out_.erase(0, size);
    if (WriteFile(line_, write_.buffer.data(), static_cast<DWORD>(size), nullptr,
                  &write_.overlapped) ||
        GetLastError() == ERROR_IO_PENDING)
      write_.pending = true;
    else
      lost_ = true;
  }

  // True when the write under way has ended well; false while it is under way or failed.
  bool FinishWrite() {
    DWORD moved = 0;
    const Outcome outcome = Finish(write_, moved);
    if (outcome == Outcome::kPending) return false;
    if (outcome == Outcome::kFailed) {
      lost_ = true;  // the caller is gone
      return false;
    }
    // A write to a stream ends when all of it is taken; what was not is sent again.
    if (moved < write_.buffer.size()) out_.insert(0, write_.buffer, moved);
    write_.buffer.clear();
    return true;
  }

  void Queue(const char* data, size_t size) {
    if (!lost_ && !closed_) out_.append(data, size);
  }

  HANDLE line_;
  bool closed_ = false;
  bool lost_ = false;
  CallerStream stream_{[this](const char* data, size_t size) { Queue(data, size); }};
  Transfer read_;
  Transfer write_;
  std::string out_;  // queued for the line, after what write_ holds
};

[[noreturn]] void PortError(const std::string& what) { throw DoorError(kErrDeviceIo, what); }

// What a handle is, by what the system says of it: a socket is a pipe-like handle that is no
// named pipe.
Inherited InspectHandle(HANDLE handle) {
  SetLastError(NO_ERROR);
  const DWORD type = GetFileType(handle);
  switch (type) {
    case FILE_TYPE_CHAR: return Inherited::kTerminal;
    case FILE_TYPE_DISK: return Inherited::kOther;
    case FILE_TYPE_PIPE:
      return GetNamedPipeInfo(handle, nullptr, nullptr, nullptr, nullptr) ? Inherited::kPipe
                                                                         : Inherited::kSocket;
    default: return GetLastError() == NO_ERROR ? Inherited::kOther : Inherited::kClosed;
  }
}

// Descriptors 0 and 1 are standard input and output, as on Linux; any other number is a
// handle's value (no handle's value is 0 or 1).
HANDLE InheritedHandle(int fd) {
  if (fd == 0) return GetStdHandle(STD_INPUT_HANDLE);
  if (fd == 1) return GetStdHandle(STD_OUTPUT_HANDLE);
  return HandleOf(fd);
}

class Win32LinkOpener : public LinkOpener {
 public:
  std::unique_ptr<Link> Open(const LinkRequest& request) override {
    const PortTarget& target = request.port;
    switch (target.kind) {
      case PortTarget::Kind::kNone: return nullptr;
      case PortTarget::Kind::kDescriptor: {
        if (target.fd == 0 || target.fd == 1) break;
        const HANDLE line = HandleOf(target.fd);
        if (Inspect(target.fd) == Inherited::kClosed)
          PortError("handle " + std::to_string(target.fd) + " is not open");
        return std::make_unique<HandleLink>(line, target.telnet == Telnet::kOnSockets &&
                                                          Inspect(target.fd) != Inherited::kSocket
                                                      ? Telnet::kNever
                                                      : target.telnet);
      }
      default: break;
    }
    // Windows hosts hand the caller over as a socket handle; the door opens no COM port or
    // standard input/output of its own there.
    PortError("no caller's line at \"" + target.setting +
              "\" on Windows: the host must pass a socket handle (DOOR32.SYS)");
  }

  Inherited Inspect(int fd) override {
    if (fd < 0) return Inherited::kClosed;
    const HANDLE handle = InheritedHandle(fd);
    if (handle == nullptr || handle == INVALID_HANDLE_VALUE) return Inherited::kClosed;
    return InspectHandle(handle);
  }

  std::vector<SerialDevice> SerialDevices() override { return {}; }
};

}  // namespace

std::unique_ptr<LinkOpener> MakeLinkOpener() { return std::make_unique<Win32LinkOpener>(); }

}  // namespace pr
