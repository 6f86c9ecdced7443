// The document cycle with the real office: Word files go from the project file
// through the working folder into LibreOffice and back, and each result is read
// from what the project file holds afterwards.
#include "OfficeFixture.h"
#include "TestGuard.h"
#include "SmallDisk.h"
#include "SampleProject.h"
#include "RecordingPrompter.h"
#include "base/Prompter.h"

#include "base/WorkDir.h"
#include "document/LibreOfficeHost.h"
#include "project/DocumentCycle.h"
#include "project/ProjectSession.h"

#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>
#include <cstdio>

using namespace cf;
using test::Sample;

namespace {

class NullView : public ProjectView
{
public:
    bool tabVisible = false;
    void hideDocumentTab() override { tabVisible = false; }
    void showDocumentTab(const QString &) override { tabVisible = true; }
    void setOfficeGroupEnabled(bool) override {}
    void setNewTableVisible(bool) override {}
    void setSelectionText(const QString &) override {}
};

} // namespace

class TestDocumentCycleOffice : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_forms;
    QByteArray m_docA, m_docB, m_template;
    std::unique_ptr<QTemporaryDir> m_dir;
    Sample m_sample;
    std::unique_ptr<ProjectSession> m_session;
    std::unique_ptr<LibreOfficeHost> m_host;
    NullView m_view;
    std::unique_ptr<DocumentCycle> m_cycle;
    test::RecordingPrompter m_prompter;

    QByteArray form(const QString &name, const QString &body)
    {
        return test::readFile(test::makeDocument(m_forms.filePath(name), body));
    }
    // The text of a stored Word file, as the office reads it.
    QString storedText(qint64 id) { return test::storedFlatText(m_sample.stored(id), m_forms.path()); }
    void click(const QString &where)
    {
        const QString id = where.mid(3);
        if (where.startsWith(QLatin1String("gc:")))
            m_cycle->openProjectNode(m_session->projectModel().tree().find(id));
        else
            m_cycle->showTemplateNode(m_session->templateModel().tree().find(id));
    }

private slots:
    void initTestCase()
    CF_TRY {
        QVERIFY2(test::office(), qPrintable(test::officeFailure()));
        m_docA = form(QStringLiteral("a.doc"), test::para(QStringLiteral("文档A ") + test::bookmark(QStringLiteral("SGDW"), QString())));
        m_docB = form(QStringLiteral("b.doc"), test::para(QStringLiteral("文档B")));
        m_template = form(QStringLiteral("t.doc"),
                          test::para(QStringLiteral("模板甲 ") + test::bookmark(QStringLiteral("GCName"), QStringLiteral("名称"))));
        QVERIFY(test::isWord97File(m_forms.filePath(QStringLiteral("a.doc"))));
    }
    CF_TEST_GUARD
    void init()
    CF_TRY {
        m_dir = std::make_unique<QTemporaryDir>();
        m_sample.create(m_dir->path(), {{4, m_docA}, {5, m_docB}, {6, QByteArray()}}, m_template);
        m_session = std::make_unique<ProjectSession>();
        m_session->projectPath = m_sample.project;
        QCOMPARE(m_session->openProject(), ProjectSession::OpenResult::Opened);
        m_session->loadProjectTree();
        QVERIFY(m_session->openLibrary());
        m_session->loadTemplateTree();
        m_host = std::make_unique<LibreOfficeHost>(test::office(), LibreOfficeHost::Mode::Hidden);
        m_view = NullView();
        m_cycle = std::make_unique<DocumentCycle>(*m_session, m_host.get(), m_view);
        m_prompter = test::RecordingPrompter();
        setPrompter(&m_prompter);
    }
    CF_TEST_GUARD
    void cleanup()
    CF_TRY {
        setPrompter(nullptr);
        m_cycle.reset();
        m_host.reset();
        m_session.reset();
        m_dir.reset();
    }
    CF_TEST_GUARD

    // The working folder (and the office's own temporary folder in it) nearly
    // full: the cut save is refused, and the copy named holds the latest edit,
    // saved by the office into the recovery folder on another disk.
    void cutSaveInAFullWorkFolder()
    CF_TRY {
        test::SmallDisk disk(m_dir->filePath(QStringLiteral("smallwork")), 3072);
        if (!disk.mounted())
            QSKIP(qPrintable(QStringLiteral("no small file system for a full disk: ") + disk.failure()));
        QDir(WorkDir::recoveryFolder()).removeRecursively();
        const QString work = WorkDir::path();
        {
            OfficeProcess::Options options;
            QTemporaryDir profile;
            options.profileDir = profile.path();
            options.headless = true;
            WorkDir::setPath(disk.path() + QLatin1Char('/'));
            OfficeProcess office(options);
            QVERIFY(office.waitUntilReady(120000));
            m_cycle.reset();
            LibreOfficeHost host(&office, LibreOfficeHost::Mode::Hidden);
            m_cycle = std::make_unique<DocumentCycle>(*m_session, &host, m_view);
            click(QStringLiteral("gc:5"));
            QString more;
            for (int i = 0; more.size() < 400000; ++i)
                more += QString::number(i * 7919 % 100003) + QLatin1Char(' ');
            host.InsertAfter(more + QStringLiteral("最后的字"));
            {
                QFile filler(disk.path() + QStringLiteral("/.filler"));
                QVERIFY(filler.open(QIODevice::WriteOnly));
                filler.write(QByteArray(disk.freeBytes() - 600 * 1024, '\0'));
            }
            try {
                click(QStringLiteral("gc:4"));
                QFAIL("a cut save was stored");
            } catch (const StoreFailed &e) {
                QVERIFY2(!e.message().contains(QStringLiteral("最近一份完整的副本")), qPrintable(e.message()));
                QVERIFY2(!e.copy().isEmpty(), qPrintable(e.message()));
            }
            QFile::remove(disk.path() + QStringLiteral("/.filler"));
            m_cycle.reset();
        }
        WorkDir::setPath(work);
    }
    CF_TEST_GUARD

    // The recovery copy of an edited Word document, left by a run that ended
    // without storing, puts the typed text back into its row at the next start.
    void recoveryCopyBringsTheEditsBack()
    CF_TRY {
        QDir(WorkDir::recoveryFolder()).removeRecursively();
        const QByteArray before = m_sample.stored(5);
        click(QStringLiteral("gc:5"));
        m_host->InsertAfter(QStringLiteral("崩溃前的修改"));
        m_cycle->keepRecoveryNow();
        m_host->InsertAfter(QStringLiteral("之后又打的字"));
        // Gone without a store, as in a crash.
        m_cycle.reset();
        m_host.reset();
        m_session.reset();
        QCOMPARE(m_sample.stored(5), before);
        m_prompter.replies = {true};
        DocumentCycle::offerRecoveryCopies();
        QCOMPARE(m_prompter.questions.size(), 1);
        const QString text = storedText(5);
        QVERIFY(text.contains(QStringLiteral("崩溃前的修改")));
        QVERIFY(!text.contains(QStringLiteral("之后又打的字")));
        QVERIFY(DocumentCycle::recoveryCopies().empty());
    }
    CF_TEST_GUARD

    // Killed mid-edit (SIGKILL: nothing of the program runs any more), the
    // program leaves the recovery copy that puts the typed text back. The test
    // runs itself as the program being killed.
    void killedMidEditKeepsTheText()
    CF_TRY {
        const QByteArray child = qgetenv("CF_RECOVERY_CHILD");
        if (!child.isEmpty()) {
            m_cycle.reset();
            m_session = std::make_unique<ProjectSession>();
            m_session->projectPath = QString::fromUtf8(child);
            QCOMPARE(m_session->openProject(), ProjectSession::OpenResult::Opened);
            m_session->loadProjectTree();
            m_cycle = std::make_unique<DocumentCycle>(*m_session, m_host.get(), m_view);
            click(QStringLiteral("gc:5"));
            m_host->InsertAfter(QStringLiteral("被杀之前打的字"));
            m_cycle->keepRecoveryNow();
            std::fputs("CF-READY\n", stdout);
            std::fflush(stdout);
            for (;;)
                QTest::qWait(1000);
        }
        QDir(WorkDir::recoveryFolder()).removeRecursively();
        const QByteArray before = m_sample.stored(5);
        QProcess program;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("CF_RECOVERY_CHILD"), m_sample.project);
        program.setProcessEnvironment(env);
        program.start(QCoreApplication::applicationFilePath(), {QStringLiteral("killedMidEditKeepsTheText")});
        QVERIFY(program.waitForStarted());
        QByteArray out;
        while (!out.contains("CF-READY") && program.waitForReadyRead(120000))
            out += program.readAllStandardOutput();
        QVERIFY2(out.contains("CF-READY"), out.constData());
        QCOMPARE(::kill(pid_t(program.processId()), SIGKILL), 0);
        QVERIFY(program.waitForFinished(20000));
        QCOMPARE(m_sample.stored(5), before);

        m_prompter.replies = {true};
        DocumentCycle::offerRecoveryCopies();
        QCOMPARE(m_prompter.questions.size(), 1);
        QVERIFY(storedText(5).contains(QStringLiteral("被杀之前打的字")));
        QVERIFY(DocumentCycle::recoveryCopies().empty());
    }
    CF_TEST_GUARD

    // An edited document reaches its row when the user leaves it; one that
    // nothing changed is not written at all.
    void leaving_data()
    CF_TRY {
        QTest::addColumn<bool>("edit");
        QTest::addColumn<QString>("next");
        QTest::newRow("edited, folder") << true << "gc:2";
        QTest::newRow("edited, other document") << true << "gc:4";
        QTest::newRow("edited, template") << true << "mb:2";
        QTest::newRow("unedited, folder") << false << "gc:2";
        QTest::newRow("unedited, template") << false << "mb:2";
    }
    CF_TEST_GUARD
    void leaving()
    CF_TRY {
        QFETCH(bool, edit);
        QFETCH(QString, next);
        const QByteArray before = m_sample.stored(5);
        click(QStringLiteral("gc:5"));
        QCOMPARE(m_session->currentDocId, 5);
        QVERIFY(!m_host->IsLocked());
        QVERIFY(!m_host->IsModified());
        if (edit)
            m_host->InsertAfter(QStringLiteral("已填写"));
        click(next);
        if (edit) {
            QVERIFY(m_sample.stored(5) != before);
            QVERIFY(storedText(5).contains(QStringLiteral("已填写")));
        } else {
            QCOMPARE(m_sample.stored(5), before);
        }
    }
    CF_TEST_GUARD

    // The flagged fields go into the document as it opens; that is a change,
    // so the document is stored with them when it is left. Opened again, the
    // fields already hold their values: only looking at it rewrites nothing.
    void openPoursFlaggedFields()
    CF_TRY {
        click(QStringLiteral("gc:4"));
        QCOMPARE(m_host->BookmarkText(QStringLiteral("SGDW")), QStringLiteral("某建设集团"));
        QVERIFY(m_host->IsModified());
        click(QStringLiteral("gc:2"));
        QVERIFY(storedText(4).contains(QStringLiteral("某建设集团")));

        const QByteArray stored = m_sample.stored(4);
        click(QStringLiteral("gc:4"));
        QCOMPARE(m_host->BookmarkText(QStringLiteral("SGDW")), QStringLiteral("某建设集团"));
        QVERIFY(!m_host->IsModified());
        click(QStringLiteral("gc:2"));
        QVERIFY(m_sample.stored(4) == stored);
    }
    CF_TEST_GUARD

    // A template shows locked and unpoured; the project document after it comes
    // from the file again, with what was stored before, unlocked.
    void templateBetweenDocuments()
    CF_TRY {
        click(QStringLiteral("gc:5"));
        m_host->InsertAfter(QStringLiteral("第一次"));
        click(QStringLiteral("mb:2"));
        QVERIFY(m_host->IsLocked());
        QCOMPARE(m_host->BookmarkText(QStringLiteral("GCName")), QStringLiteral("名称"));
        QCOMPARE(m_session->currentDocId, -1);

        click(QStringLiteral("gc:5"));
        QVERIFY(!m_host->IsLocked());
        QVERIFY(m_host->documentPath().endsWith(QLatin1String("TempGc.tmp")));
        const QByteArray stored = m_sample.stored(5);
        click(QStringLiteral("mb:2")); // shows the template again, stores nothing new
        QVERIFY(m_host->IsLocked());
        QCOMPARE(m_sample.stored(5), stored);
        QVERIFY(storedText(5).contains(QStringLiteral("第一次")));
    }
    CF_TEST_GUARD

    // Clicking the open document: no store, no reload; the edit stays pending.
    void clickingTheOpenDocument()
    CF_TRY {
        click(QStringLiteral("gc:5"));
        m_host->InsertAfter(QStringLiteral("未存"));
        const QByteArray before = m_sample.stored(5);
        click(QStringLiteral("gc:5"));
        QVERIFY(m_host->IsModified());
        QCOMPARE(m_sample.stored(5), before);
    }
    CF_TEST_GUARD

    // The close step, and Ctrl+S: both put the document into the file.
    void closeAndSave_data()
    CF_TRY {
        QTest::addColumn<bool>("save");
        QTest::newRow("close step") << false;
        QTest::newRow("save request") << true;
    }
    CF_TEST_GUARD
    void closeAndSave()
    CF_TRY {
        QFETCH(bool, save);
        click(QStringLiteral("gc:5"));
        m_host->InsertAfter(QStringLiteral("收尾"));
        if (save) {
            m_cycle->saveRequested();
            QVERIFY(m_host->HasDocument());
            QVERIFY(!m_host->IsModified());
        } else {
            m_cycle->closeStep();
            QVERIFY(!m_host->HasDocument());
        }
        QVERIFY(storedText(5).contains(QStringLiteral("收尾")));
        QVERIFY(m_prompter.messages.isEmpty());
    }
    CF_TEST_GUARD

    void damagedTemplate()
    CF_TRY {
        try {
            click(QStringLiteral("mb:3"));
        } catch (const Error &) {
            // What the office makes of the partly written file is its own affair.
        }
        QCOMPARE(m_prompter.messages, QStringList{QStringLiteral("提示|当前资料表格已损坏，程序无法加载!")});
    }
    CF_TEST_GUARD
};

QTEST_MAIN(TestDocumentCycleOffice)
#include "tst_documentcycle_office.moc"
