#pragma once

class QToolBar;

namespace cf::tooltips {

// Each button of the bar says what it does: the tip of its object name.
void apply(QToolBar &bar);

} // namespace cf::tooltips
