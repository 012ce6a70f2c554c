// A deliberately wrong include: the line reaching up to the waits.
#include "term/keys/keys.h"
