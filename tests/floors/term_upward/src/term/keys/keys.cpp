// The waits may include the line below them.
#include "term/line/output.h"
