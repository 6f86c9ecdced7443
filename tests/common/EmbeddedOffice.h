#pragma once

// A visible office on a profile of its own whose frame every project window of
// the test embeds (TFrmChild::setHostFactory), for the tests that click and
// type in the real editor:
//
//   void initTestCase() { QVERIFY2(m_office.start(), qPrintable(m_office.errorString())); }
//   void cleanupTestCase() { delete m_window; m_office.stop(); }
#include "document/LibreOfficeHost.h"
#include "document/OfficeProcess.h"
#include "project/TFrmChild.h"

#include <QApplication>
#include <QDir>
#include <QLayout>
#include <QTemporaryDir>
#include <QTest>

#include <cstdlib>

#include <memory>

namespace cf::test {

class EmbeddedOffice
{
public:
    ~EmbeddedOffice() { stop(); }

    // Starts the office (bounded wait) and installs the embedding host factory.
    bool start(int waitMs = 120000)
    {
        OfficeProcess::Options options;
        options.profileDir = m_profile.path();
        options.headless = false;
        m_office = std::make_unique<OfficeProcess>(options);
        m_office->start();
        if (!m_office->waitUntilReady(waitMs))
            return false;
        OfficeProcess *office = m_office.get();
        TFrmChild::setHostFactory([office](QWidget *panel) -> std::unique_ptr<DocumentHost> {
            auto host = std::make_unique<LibreOfficeHost>(office, LibreOfficeHost::Mode::Embedded);
            if (QWidget *view = host->panel())
                panel->layout()->addWidget(view);
            return host;
        });
        return true;
    }
    // After the windows are gone: no later window embeds, then the office ends.
    void stop()
    {
        if (!m_office)
            return;
        TFrmChild::setHostFactory({});
        m_office.reset();
    }

    OfficeProcess *operator->() const { return m_office.get(); }
    OfficeProcess *process() const { return m_office.get(); }
    QString errorString() const { return m_office ? m_office->errorString() : QString(); }

private:
    QTemporaryDir m_profile {QDir::tempPath() + QStringLiteral("/cf-embed-profile-XXXXXX")};
    std::unique_ptr<OfficeProcess> m_office;
};

} // namespace cf::test

// The main() of a test that embeds the office. Without an X server there is
// nothing to embed into: the test reports itself skipped (77).
#define CF_EMBEDDED_TEST_MAIN(TestClass)                                                                        \
    int main(int argc, char **argv)                                                                           \
    {                                                                                                         \
        if (!std::getenv("DISPLAY"))                                                                          \
            return 77;                                                                                        \
        ::setenv("SAL_USE_VCLPLUGIN", "gen", 0);                                                              \
        QApplication app(argc, argv);                                                                         \
        TestClass test;                                                                                       \
        return QTest::qExec(&test, argc, argv);                                                               \
    }
