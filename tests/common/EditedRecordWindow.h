#pragma once

// A project window whose documents open in the shared hidden office, with one
// record open and its CheckPosition typed over, not stored: for the runs that
// must take the open record's edits with them.
#include "OfficeFixture.h"

#include "document/LibreOfficeHost.h"
#include "project/ProjectSession.h"
#include "project/TFrmChild.h"

#include <QDeadlineTimer>
#include <QTest>

#include <memory>

namespace cf::test {

// Null when the window does not read its trees or the record does not open.
inline std::unique_ptr<TFrmChild> windowWithEditedRecord(const QString &project, const QString &id, const QString &checkPosition)
{
    TFrmChild::setHostFactory([](QWidget *) -> std::unique_ptr<DocumentHost> {
        return std::make_unique<LibreOfficeHost>(office(), LibreOfficeHost::Mode::Hidden);
    });
    std::unique_ptr<TFrmChild> window(new TFrmChild(project));
    TFrmChild::setHostFactory({});
    window->show();
    // The template tree is read after the project's.
    for (QDeadlineTimer deadline(20000); window->session().templateModel().rowCount() == 0 && !deadline.hasExpired();)
        QTest::qWait(20);
    TreeNode *record = window->session().projectModel().tree().find(id);
    if (window->session().templateModel().rowCount() == 0 || !record)
        return nullptr;
    window->focusProjectNode(record);
    window->openProjectNode();
    if (!window->host() || !window->host()->HasDocument())
        return nullptr;
    window->host()->SetBookmarkText(QStringLiteral("CheckPosition"), checkPosition, QStringLiteral(" "));
    return window;
}

} // namespace cf::test
