// Fuzzes the caller's byte stream: the bytes come over a real socket, through the telnet
// layer of the caller's line, into the input layer (keys, answers, a typed field, a delay)
// until the stream ends and the door sees the caller gone.
#include <sys/socket.h>
#include <unistd.h>

#include "fuzz_world.h"
#include "platform/posix.h"
#include "term/keys/field_editor.h"
#include "term/keys/keys.h"

namespace {

// Both ends of the caller's socket: the door's and the caller's.
struct SocketPair {
  SocketPair() {
    if (socketpair(AF_UNIX, SOCK_STREAM, 0, fds) != 0) pr::fuzz::Broken("no socket pair");
    // Room for all the door sends back, so that it never blocks on a caller who reads none.
    const int room = 1 << 20;
    setsockopt(fds[0], SOL_SOCKET, SO_SNDBUF, &room, sizeof room);
    setsockopt(fds[1], SOL_SOCKET, SO_RCVBUF, &room, sizeof room);
  }
  ~SocketPair() {
    close(fds[0]);
    close(fds[1]);
  }
  // Sends the caller's bytes and ends his side of the stream.
  void CallerSends(std::string_view bytes) {
    while (!bytes.empty()) {
      const ssize_t n = write(fds[1], bytes.data(), bytes.size());
      if (n <= 0) pr::fuzz::Broken("the caller's bytes did not fit the socket");
      bytes.remove_prefix(static_cast<size_t>(n));
    }
    shutdown(fds[1], SHUT_WR);
  }
  int fds[2] = {-1, -1};
};

void TakeInputs(pr::Door& door, uint8_t plan) {
  for (int k = 0;; ++k) {
    switch ((plan >> (2 * (k % 4))) & 3) {
      case 0:
        pr::GetKey(door, pr::KeyFilter::kAny);
        break;
      case 1:
        pr::AskKey(door, "YNQ");
        break;
      case 2:
        pr::InputField(door, pr::At{10, 10}, pr::Colour{15, 1}, 20, pr::KeyFilter::kAlnum,
                       pr::Echo::kWithPosition, "ABC");
        break;
      case 3:
        pr::Delay(door, 1.0);
        break;
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1 || size > 16384) return 0;
  SocketPair line;
  pr::fuzz::GameWorld game(true);
  pr::Door& door = game.door;
  pr::LinkRequest request;
  request.port.kind = pr::PortTarget::Kind::kDescriptor;
  request.port.fd = line.fds[0];
  door.link = pr::MakeLinkOpener()->Open(request);
  door.term.localMode = false;
  door.term.portOpen = true;
  line.CallerSends(pr::fuzz::Bytes(data + 1, size - 1));
  pr::fuzz::RunToEnd(door, [&] { TakeInputs(door, data[0]); });
  pr::fuzz::RequireCursorOnScreen(game.world.console.Screen());
  door.link.reset();
  return 0;
}
