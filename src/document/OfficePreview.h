#pragma once

#include "document/UnoSupport.h"

#include <com/sun/star/frame/XFrame.hpp>

#include <QObject>

namespace cf {

class OfficeProcess;

// The office's page preview in an embedded document frame. The office shows
// it in place of the page (its own preview toolbar stays hidden with the rest
// of its chrome); this follows the frame's view so that a preview the office
// leaves by itself (Esc in the preview) is noticed as well.
class OfficePreview : public QObject
{
    Q_OBJECT
public:
    explicit OfficePreview(OfficeProcess *office, QObject *parent = nullptr);
    ~OfficePreview() override;

    // Follows frame from now on; the same frame again changes nothing.
    void attach(const css::uno::Reference<css::frame::XFrame> &frame);
    // Lets go of the frame (closed, or the office gone); a preview shown ends.
    void detach();
    bool isActive() const { return m_active; }

    // Throw cf::Error when the office refuses.
    void enter();
    void leave();

signals:
    void changed(bool active);
    // The page is shown again: the host sets its view up anew.
    void viewRestored();

private:
    struct Listener;
    Q_INVOKABLE void refresh();
    bool run(const QString &command);
    void setActive(bool active);

    OfficeProcess *m_office;
    css::uno::Reference<css::frame::XFrame> m_frame;
    rtl::Reference<Listener> m_listener;
    bool m_active = false;
};

} // namespace cf
