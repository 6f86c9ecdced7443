// Making records in the project window with the office embedded on an X
// server, as a user does: a double click on a template of the sample library,
// three names, a second addition, quick add and a symbol; every result is read
// from the document the office shows and from the stored rows.
#include "NamesDialog.h"
#include "CliRunner.h"
#include "EmbeddedOffice.h"
#include "OfficeFixture.h"
#include "TestGuard.h"

#include "base/AppFolder.h"
#include "base/WorkDir.h"
#include "data/ProjectFile.h"
#include "document/LibreOfficeHost.h"
#include "document/OfficeProcess.h"
#include "libraries/TFrmSign.h"
#include "project/ProjectSession.h"
#include "project/Resources.h"
#include "project/TFrmChild.h"
#include "project/TFrmCreateGrid.h"
#include "shell/ProjectWindowCommands.h"

#include <QAction>
#include <QApplication>
#include <QLayout>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QTreeView>

#include <cstdlib>

using namespace cf;

class TestRecordCommandsEmbedded : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_dir;
    test::EmbeddedOffice m_office;
    QString m_project;
    QPointer<TFrmChild> m_window;

    static QString cli(const QStringList &args)
    {
        return test::sampleCli(args);
    }

    QModelIndex index(TreeModel &model, const QString &id) { return model.indexOf(model.tree().find(id)); }
    // A template of the sample library by name: its ID moves as forms are added.
    static QString templateId(TreeModel &model, const QString &name)
    {
        for (const TreeNode *n : model.tree().nodeOrder())
            if (n->name == name)
                return n->id;
        return {};
    }
    void doubleClick(QTreeView *tree, const QModelIndex &i)
    {
        tree->scrollTo(i);
        const QPoint at = tree->visualRect(i).center();
        QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, at);
        QTest::mouseDClick(tree->viewport(), Qt::LeftButton, {}, at);
    }
    void answerNames(const QString &lines) { test::answerNames(this, lines); }
    QString ordinal(DocumentHost *host)
    {
        return host->TableCellText(1, 3, 3) + host->TableCellText(1, 3, 5) + host->TableCellText(1, 3, 7);
    }

private slots:
    void initTestCase()
    CF_TRY {
        initResources();
        AppFolder::setPath(QStringLiteral(CF_APP_DIR));
        WorkDir::setPath(m_dir.filePath(QStringLiteral("work/")));
        QDir().mkpath(WorkDir::path());
        m_project = m_dir.filePath(QStringLiteral("教学楼.GZL"));
        cli({QStringLiteral("new"), m_project, QStringLiteral("--library"), QStringLiteral("建筑工程.GMB")});

        QVERIFY2(m_office.start(), qPrintable(m_office.errorString()));
    }
    CF_TEST_GUARD
    void cleanupTestCase()
    CF_TRY {
        delete m_window;
        m_office.stop();
    }
    CF_TEST_GUARD

    void makeRecords()
    CF_TRY {
        m_window = new TFrmChild(m_project);
        bindProjectWindowCommands(*m_window);
        m_window->resize(1100, 760);
        m_window->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_window));
        QTRY_VERIFY_WITH_TIMEOUT(m_window->session().templateModel().rowCount() > 0, 10000);
        ProjectSession &session = m_window->session();
        DocumentHost *host = m_window->host();
        m_window->expandAll(m_window->templateTree());

        // Double click on 素土、灰土地基检验批质量验收记录, three names.
        const QString lot = templateId(session.templateModel(), QStringLiteral("素土、灰土地基检验批质量验收记录"));
        QVERIFY(!lot.isEmpty());
        answerNames(QStringLiteral("一层\n二层\n三层"));
        doubleClick(m_window->templateTree(), index(session.templateModel(), lot));
        TreeNode *group = session.projectModel().tree().find(QStringLiteral("2"));
        QVERIFY(group);
        QCOMPARE(group->children.size(), size_t(3));
        QCOMPARE(session.currentDocId, 5);
        QVERIFY(m_window->isDocumentPageActive());
        QCOMPARE(ordinal(host), QStringLiteral("003"));
        QVERIFY(m_window->projectTree()->isExpanded(index(session.projectModel(), QStringLiteral("2"))));

        // Again from the same template, no other node clicked in between.
        answerNames(QStringLiteral("四层\n五层"));
        doubleClick(m_window->templateTree(), index(session.templateModel(), lot));
        QCOMPARE(group->children.size(), size_t(5));
        QCOMPARE(session.currentDocId, 7);
        QCOMPARE(ordinal(host), QStringLiteral("005"));

        // Quick add copies the open record beside it, numbered on.
        answerNames(QStringLiteral("复件 五层"));
        m_window->action(QStringLiteral("dxBarQuickAdd"))->trigger();
        QCOMPARE(group->children.size(), size_t(6));
        QCOMPARE(session.currentDocId, 8);
        QCOMPARE(ordinal(host), QStringLiteral("006")); // the next in the group

        // A symbol into the document.
        m_window->action(QStringLiteral("ActSign"))->trigger();
        TFrmSign *sign = TFrmSign::documentWindow();
        QVERIFY(sign);
        sign->TxtInsSign->setText(QStringLiteral("①"));
        QTest::mouseClick(sign->BtnInsert, Qt::LeftButton);
        QVERIFY(host->IsModified());
        m_window->close();
        QTRY_VERIFY(m_window.isNull());

        // The stored records, as a fresh session reads them.
        ProjectFile file;
        file.open(m_project);
        const QString stored = m_dir.filePath(QStringLiteral("stored.doc"));
        const QString flat = m_dir.filePath(QStringLiteral("stored.fodt"));
        const QStringList names {QStringLiteral("一层"), QStringLiteral("二层"), QStringLiteral("三层"),
                                 QStringLiteral("四层"), QStringLiteral("五层"), QStringLiteral("复件 五层")};
        for (int id = 3; id <= 8; ++id) {
            QVERIFY(file.readDocument(id, stored));
            QFile::remove(flat);
            m_office->convert(stored, flat);
            // The words without their mark-up: a name may be cut into several spans.
            const QString text = QString::fromUtf8(test::readFile(flat)).remove(QRegularExpression(QStringLiteral("<[^>]*>")));
            QVERIFY2(text.contains(names[id - 3]), qPrintable(names[id - 3]));
            QVERIFY(text.contains(QStringLiteral("素土、灰土地基")));
            QVERIFY(text.contains(QStringLiteral("教学楼")));
            if (id == 8)
                QVERIFY(text.contains(QStringLiteral("①")));
        }
    }
    CF_TEST_GUARD
};

CF_EMBEDDED_TEST_MAIN(TestRecordCommandsEmbedded)
#include "tst_recordcommands_embedded.moc"
