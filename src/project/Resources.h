#pragma once

#include "project/TreeModel.h"

#include <QIcon>

namespace cf {
// Registers the compiled-in pictures and icons, and the trees' pictures of
// their nodes; call once before any window.
void initResources();

// The picture of a node image (none before initResources).
QIcon nodeIcon(NodeImage image);
}
