#pragma once

namespace cf {
// Registers the compiled-in pictures and icons; call once before any window.
void initResources();
}
