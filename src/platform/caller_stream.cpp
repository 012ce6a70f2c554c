/*
 * Carries bytes both ways between the door and a line: with a telnet session they pass through it,
 * otherwise they go straight to the queue or the receive buffer.
 */
#include "platform/caller_stream.h"

#include <cstdint>

namespace pr {

void CallerStream::StartTelnet() {
  telnet_ = std::make_unique<TelnetSession>(
      queue_, [this](const char* data, size_t size) { received_.append(data, size); });
  if (!telnet_->Start()) telnet_.reset();
}

void CallerStream::Send(std::string_view bytes) {
  if (telnet_)
    telnet_->Send(bytes);
  else
    queue_(bytes.data(), bytes.size());
}

void CallerStream::Received(std::string_view bytes) {
  if (telnet_)
    telnet_->Receive(bytes);
  else
    received_.append(bytes);
}

int CallerStream::Take() {
  if (Empty()) return -1;
  // Unsigned first, so that byte FFh gives 255 and not the -1 of an empty buffer.
  const int byte = static_cast<uint8_t>(received_[at_++]);
  if (at_ == received_.size()) {
    received_.clear();
    at_ = 0;
  }
  return byte;
}

}  // namespace pr
