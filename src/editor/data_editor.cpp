#include "editor/data_editor.h"

namespace pr {

// The data editor is not built yet.
void RunDataEditor(Door&) {}

}  // namespace pr
