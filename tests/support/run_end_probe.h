// Catching a run's end in a test, as the spine would.
#pragma once

#include <gtest/gtest.h>

#include "door/run_end.h"

namespace pr::test {

// The reason of the run's end that the operation throws; a test failure when it returns.
template <class Operation>
ExitReason EndReasonOf(Operation&& operation) {
  try {
    operation();
  } catch (const RunEnded& end) {
    return end.reason;
  }
  ADD_FAILURE() << "the run did not end";
  return kExitNone;
}

}  // namespace pr::test
