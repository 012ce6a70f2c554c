// The telnet side of a caller's line, whatever carries its bytes: what the door asks of the
// client, the caller's keys decoded out of the stream, the door's bytes encoded into it.
#pragma once

// libtelnet.h uses size_t without declaring it.
#include <cstddef>
// clang-format off
#include <libtelnet.h>
// clang-format on

#include <functional>
#include <string>
#include <string_view>

namespace pr {

class TelnetSession {
 public:
  // out takes every byte for the line (encoded text and negotiation), in every byte the
  // caller typed.
  using Sink = std::function<void(const char* data, size_t size)>;
  TelnetSession(Sink out, Sink in);
  ~TelnetSession();
  TelnetSession(const TelnetSession&) = delete;
  TelnetSession& operator=(const TelnetSession&) = delete;

  // Asks the client for the door's options; false when the telnet state cannot be made.
  bool Start();
  void Send(std::string_view bytes);
  void Receive(std::string_view bytes);

 private:
  enum class State { kData, kIac, kOption, kSub, kSubIac };
  static void Event(telnet_t*, telnet_event_t* event, void* user);
  std::string WithoutSubnegotiations(std::string_view bytes);
  void TakeData(const char* data, size_t size);

  Sink out_;
  Sink in_;
  telnet_t* telnet_ = nullptr;
  State state_ = State::kData;
  bool afterCr_ = false;
};

}  // namespace pr
