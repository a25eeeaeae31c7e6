#include "gui/desktop/Resources.h"

#include <QtGlobal>

// Outside any namespace: Q_INIT_RESOURCE names a global function.
static void registerResourceFile() { Q_INIT_RESOURCE(resources); }

namespace quorvel {

void initResources() {
    static const bool registered = (registerResourceFile(), true);
    (void)registered;
}

}  // namespace quorvel
