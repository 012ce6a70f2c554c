#include "platform/telnet_session.h"

#include <cstdint>
#include <utility>

namespace pr {

namespace {

// What a door asks of a telnet client: we echo, no go-aheads, 8-bit data both ways, and
// the client sends every key as it is typed (no line mode).
constexpr telnet_telopt_t kTelnetOptions[] = {
    {TELNET_TELOPT_ECHO, TELNET_WILL, TELNET_DONT},
    {TELNET_TELOPT_SGA, TELNET_WILL, TELNET_DO},
    {TELNET_TELOPT_BINARY, TELNET_WILL, TELNET_DO},
    {TELNET_TELOPT_LINEMODE, TELNET_WONT, TELNET_DONT},
    {-1, 0, 0},
};

}  // namespace

TelnetSession::TelnetSession(Sink out, Sink in) : out_(std::move(out)), in_(std::move(in)) {}

TelnetSession::~TelnetSession() {
  if (telnet_) telnet_free(telnet_);
}

bool TelnetSession::Start() {
  telnet_ = telnet_init(kTelnetOptions, &TelnetSession::Event, 0, this);
  if (!telnet_) return false;
  telnet_negotiate(telnet_, TELNET_WILL, TELNET_TELOPT_ECHO);
  telnet_negotiate(telnet_, TELNET_WILL, TELNET_TELOPT_SGA);
  telnet_negotiate(telnet_, TELNET_DO, TELNET_TELOPT_SGA);
  telnet_negotiate(telnet_, TELNET_WILL, TELNET_TELOPT_BINARY);
  telnet_negotiate(telnet_, TELNET_DO, TELNET_TELOPT_BINARY);
  // Clients that start in line mode are told plainly to leave it.
  static constexpr char kDontLinemode[] = {'\xff', '\xfe', TELNET_TELOPT_LINEMODE};
  out_(kDontLinemode, sizeof kDontLinemode);
  return true;
}

void TelnetSession::Send(std::string_view bytes) {
  if (telnet_) telnet_send(telnet_, bytes.data(), bytes.size());
}

void TelnetSession::Receive(std::string_view bytes) {
  if (!telnet_) return;
  const std::string kept = WithoutSubnegotiations(bytes);
  telnet_recv(telnet_, kept.data(), kept.size());
}

void TelnetSession::Event(telnet_t*, telnet_event_t* event, void* user) {
  auto* self = static_cast<TelnetSession*>(user);
  switch (event->type) {
    case TELNET_EV_DATA: self->TakeData(event->data.buffer, event->data.size); break;
    case TELNET_EV_SEND: self->out_(event->data.buffer, event->data.size); break;
    default: break;  // negotiation is answered by the option table
  }
}

// Takes every subnegotiation (IAC SB ... IAC SE) off the caller's stream before the telnet
// parser sees it: the door answers none, and the parser, once its buffer is full, would hand
// the rest of an over-long one on as keys. Only IAC SE ends one.
std::string TelnetSession::WithoutSubnegotiations(std::string_view bytes) {
  std::string kept;
  for (const char c : bytes) {
    const auto b = static_cast<uint8_t>(c);
    switch (state_) {
      case State::kData:
        if (b == TELNET_IAC)
          state_ = State::kIac;
        else
          kept += c;
        break;
      case State::kIac:
        if (b == TELNET_SB) {
          state_ = State::kSub;
          break;
        }
        kept += static_cast<char>(TELNET_IAC);
        kept += c;
        state_ = b >= TELNET_WILL && b <= TELNET_DONT ? State::kOption : State::kData;
        break;
      case State::kOption:
        kept += c;
        state_ = State::kData;
        break;
      case State::kSub:
        if (b == TELNET_IAC) state_ = State::kSubIac;
        break;
      case State::kSubIac:
        state_ = b == TELNET_SE ? State::kData : State::kSub;
        break;
    }
  }
  return kept;
}

// A telnet end of line is CR NUL or CR LF; the door reads Enter as CR alone.
void TelnetSession::TakeData(const char* data, size_t size) {
  for (size_t i = 0; i < size; ++i) {
    const char c = data[i];
    if (afterCr_ && (c == '\0' || c == '\n')) {
      afterCr_ = false;
      continue;
    }
    afterCr_ = c == '\r';
    in_(&c, 1);
  }
}

}  // namespace pr
