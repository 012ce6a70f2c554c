// SIGWINCH: the sysop's terminal has changed its size. The handler only notes it and writes a
// byte to a pipe that the console's wait watches; the console looks at the new size before
// it draws again.
#pragma once

namespace pr {

// Installs the handler (interrupted reads and writes carry on); later calls do nothing.
void CatchResizes();
// The reading end of the wake-up pipe; -1 before CatchResizes, or when no pipe could be made.
int ResizeFd();
// True when the terminal was resized since the last call. Empties the pipe, so that a wait
// wakes only once for a resize.
bool TakeResize();

}  // namespace pr
