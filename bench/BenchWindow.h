#pragma once

// The project window as the program shows it: documents embedded from a
// visible office, for the benches that time what the window does.
#include "BenchCommon.h"

#include "base/Error.h"
#include "document/LibreOfficeHost.h"
#include "document/OfficeProcess.h"
#include "project/ProjectSession.h"
#include "project/TFrmChild.h"

#include <QCoreApplication>
#include <QLayout>
#include <QProcess>
#include <QTest>

namespace cf::bench {

// chengfeng-cli beside the bench on the application folder; its output, trimmed. Throws when it fails.
inline QString cli(const QStringList &args)
{
    QProcess p;
    p.start(QCoreApplication::applicationDirPath() + QStringLiteral("/chengfeng-cli"),
            QStringList {QStringLiteral("--home"), AppFolder::path()} + args);
    if (!p.waitForFinished(60000) || p.exitCode() != 0)
        throw Error(QStringLiteral("chengfeng-cli %1: %2")
                        .arg(args.join(QLatin1Char(' ')), QString::fromUtf8(p.readAllStandardError())));
    return QString::fromUtf8(p.readAllStandardOutput()).trimmed();
}

// A visible office on a profile inside dir, started; throws when it does not come up.
inline void startEmbeddingOffice(OfficeProcess &office)
{
    office.start();
    if (!office.waitUntilReady(120000))
        throw Error(office.errorString());
}

inline OfficeProcess::Options embeddingOfficeOptions(const QTemporaryDir &dir)
{
    OfficeProcess::Options options = officeOptions(dir);
    options.headless = false;
    return options;
}

// The project window on project, its documents in office, shown once both trees are read.
inline TFrmChild *openProjectWindow(OfficeProcess &office, const QString &project)
{
    TFrmChild::setHostFactory([&office](QWidget *panel) -> std::unique_ptr<DocumentHost> {
        auto host = std::make_unique<LibreOfficeHost>(&office, LibreOfficeHost::Mode::Embedded);
        if (QWidget *view = host->panel())
            panel->layout()->addWidget(view);
        return host;
    });
    auto *window = new TFrmChild(project);
    window->resize(1100, 760);
    window->show();
    QTest::qWaitForWindowExposed(window);
    // The template tree is read after the project's.
    for (int i = 0; i < 200 && window->session().templateModel().rowCount() == 0; ++i)
        QTest::qWait(50);
    return window;
}

} // namespace cf::bench
