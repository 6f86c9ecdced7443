#include "project/Resources.h"

#include <QtGlobal>

static void initCfResources()
{
    Q_INIT_RESOURCE(resources);
}

namespace cf {
void initResources()
{
    initCfResources();
}
} // namespace cf
