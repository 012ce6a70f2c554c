// A deliberately wrong include: the line reaching up to the spine.
#include "shell/main_flow.h"
