// The caller's bytes as a line carries them, whatever the line: telnet spoken on it or not,
// the bytes received and not read yet, handed out one at a time, in order.
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <utility>

#include "platform/telnet_session.h"

namespace pr {

class CallerStream {
 public:
  // queue takes every byte for the line, in order.
  explicit CallerStream(TelnetSession::Sink queue) : queue_(std::move(queue)) {}

  // Speaks telnet from now on (the client is asked for the door's options at once); plain
  // bytes when the telnet state cannot be made.
  void StartTelnet();
  // No telnet any more: the line is given up.
  void Stop() { telnet_.reset(); }

  // The door's bytes for the line, encoded when telnet is spoken.
  void Send(std::string_view bytes);
  // Bytes that came from the line, decoded when telnet is spoken.
  void Received(std::string_view bytes);

  bool Empty() const { return at_ >= received_.size(); }
  // The next byte the caller sent, 0-255; -1 when none is left.
  int Take();

 private:
  TelnetSession::Sink queue_;
  std::unique_ptr<TelnetSession> telnet_;
  std::string received_;
  size_t at_ = 0;  // received_[at_] is the next byte to hand out
};

}  // namespace pr
