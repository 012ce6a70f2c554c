// The spine may include every floor below it.
#include "term/line/output.h"
