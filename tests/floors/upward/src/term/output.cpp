// A deliberately wrong include: the terminal floor reaching up to the spine.
#include "shell/main_flow.h"
