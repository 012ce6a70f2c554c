// Every operating-system service the door uses, handed to the door in one bundle.
#pragma once

#include "platform/clock.h"
#include "platform/console.h"
#include "platform/environment.h"
#include "platform/files.h"
#include "platform/link.h"
#include "platform/random.h"
#include "platform/waiter.h"
#include "platform/watch.h"

namespace pr {

struct Platform {
  Clock& clock;
  FileSystem& files;
  Console& console;
  Waiter& waiter;
  Random& random;
  Environment& env;
  LinkOpener& links;
  NodeWatch& watch;
};

}  // namespace pr
