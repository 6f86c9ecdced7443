#pragma once

#include <QImage>

#include <functional>

class QWidget;

namespace cf {

class DocumentHost;

// The capture command: question, frozen screen, selection, preview.
namespace ScreenCapture {

// Starts a capture over the main window; returns once the full-screen window
// is up (or at once when the user cancels). host: see TFrmCutImage.
void captureImages(QWidget *mainWindow, std::function<DocumentHost *()> host);

// The primary screen as it is now, in its own pixels with its device pixel
// ratio; throws cf::Error when it cannot be grabbed.
QImage grabPrimaryScreen();

} // namespace ScreenCapture
} // namespace cf
