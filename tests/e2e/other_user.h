// A second local user on the machine, for the tests that try the door as another user
// would: a link he planted, a socket he listens on. Made with useradd the first time a
// test asks; only root can make one or act as one, so without root there is none.
#pragma once

#include <sys/types.h>

#include <functional>
#include <optional>
#include <string>

namespace pr::e2e {

struct OtherUser {
  std::string name;
  uid_t uid;
  gid_t gid;
};

// The second user, made if missing; nullopt when this process is not root (the test
// skips) or the user could not be made.
std::optional<OtherUser> SecondUser();

// Runs `work` in a child process that has become `user` (groups, gid, uid, in that order)
// and returns the child's pid; the child exits with `work`'s result. The caller reaps it.
pid_t SpawnAs(const OtherUser& user, const std::function<int()>& work);

// Waits for a child of SpawnAs and returns its exit status, or -1 when it did not exit.
int WaitForChild(pid_t pid);

}  // namespace pr::e2e
