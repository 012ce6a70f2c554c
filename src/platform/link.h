// The connection to the caller.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace pr {

class Link {
 public:
  virtual ~Link() = default;
  // Queues the bytes for the line, in order; Flush writes them. Never waits.
  virtual void Send(std::string_view bytes) = 0;
  // Writes as much of the queue as the line takes now, without waiting. True when nothing is
  // left queued; once carrier is lost the queue is dropped.
  virtual bool Flush() = 0;
  // Bytes queued and not written yet.
  virtual size_t Pending() const = 0;
  // Descriptor that becomes writable when the line can take more; -1 when none.
  virtual int OutputFd() const = 0;
  // Gives the line up as a hang-up would (a caller who no longer reads): the queue is dropped
  // and carrier is lost from now on.
  virtual void Drop() = 0;
  // A received byte is waiting. Never waits.
  virtual bool ByteWaiting() = 0;
  // The next received byte, 0-255; -1 when none is waiting.
  virtual int ReadByte() = 0;
  // The caller has hung up.
  virtual bool CarrierLost() = 0;
  // Descriptor that becomes readable when a byte (or a hang-up) arrives; -1 when none.
  virtual int InputFd() const = 0;
  // Leaves the line as it was found. Safe to call more than once.
  virtual void Close() = 0;
};

// Whether the door speaks telnet on an inherited line.
enum class Telnet {
  kOnSockets,  // on a socket, never on a terminal or a pipe
  kAlways,     // the host says the line is a telnet connection
  kNever,      // the host has decoded the connection: plain bytes
};

// The line a port setting (or a drop file) names on Linux.
struct PortTarget {
  enum class Kind {
    kNone,        // the setting reads as the number 0: no port is opened
    kStdio,       // standard input/output inherited from the BBS
    kDescriptor,  // another inherited descriptor
    kDevice,      // a serial device under /dev
    kAddress,     // a base I/O address that is none of the standard four
    kNoSuchPort,  // an address no Linux serial device stands for, or no device name at all
  };
  Kind kind = Kind::kNone;
  int fd = -1;          // kDescriptor
  std::string device;   // kDevice: a plain name under /dev, e.g. "ttyS1"
  int64_t address = 0;  // kAddress
  Telnet telnet = Telnet::kOnSockets;  // kStdio, kDescriptor
  std::string setting;  // the setting as written, for messages
};

// What the door's port setting asks for: the line named by the text before the first "/",
// and the text after it.
struct LinkRequest {
  PortTarget port;
  std::string irqText;
  bool fossil = false;
};

// What an inherited descriptor is.
enum class Inherited { kClosed, kTerminal, kSocket, kPipe, kOther };

// A serial device the kernel knows, with the I/O port of its UART.
struct SerialDevice {
  std::string name;  // under /dev, e.g. "ttyS4"
  int64_t ioPort = 0;
};

class LinkOpener {
 public:
  virtual ~LinkOpener() = default;
  // Opens the caller's line. Throws DoorError 57 when the port cannot be opened.
  virtual std::unique_ptr<Link> Open(const LinkRequest& request) = 0;
  // What the descriptor is, looked at without reading, writing or closing it.
  virtual Inherited Inspect(int fd) = 0;
  // The serial devices with a UART behind them; empty when the kernel tells none.
  virtual std::vector<SerialDevice> SerialDevices() = 0;
};

}  // namespace pr
