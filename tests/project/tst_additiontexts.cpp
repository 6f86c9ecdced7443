// Documents added from a template of the sample library with the real office:
// the host writes their bookmarks and code cells in runs inside the office,
// and every document reads as it does when each write goes over the bridge by
// itself (the reference run below), on either path of an addition: a new
// group, then more documents into it.
#include "FormReading.h"
#include "OfficeFixture.h"
#include "SeedProject.h"
#include "TestGuard.h"

#include "base/AppFolder.h"
#include "base/WorkDir.h"
#include "data/ProjectFile.h"
#include "document/LibreOfficeHost.h"
#include "project/DocumentAddition.h"
#include "project/DocumentCycle.h"
#include "project/ProjectSession.h"

#include <QDir>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>

using namespace cf;

namespace {

// The seed with the sample library and every project field filled in.
QString makeProject(const QString &folder, const QString &name)
{
    const QString path = QDir(folder).filePath(name);
    ProjectFile pf;
    test::seedProject(pf, path);
    for (const InfoField &f : pf.shownInfo())
        pf.setInfo(f.id, QStringLiteral("%1（样板）").arg(f.name), f.refFlag);
    pf.connection().commit();
    return path;
}

// What a stored document reads: each table's cells, row by row, and each
// bookmark's text.
QString documentText(ProjectSession &session, qint64 id, const QString &scratch)
{
    const QString file = QDir(scratch).filePath(QStringLiteral("added.doc"));
    QFile::remove(file);
    if (!session.project().readDocument(id, file))
        throw Error(QStringLiteral("no document in %1").arg(id));
    const test::SavedDocument doc = test::readSaved(file);
    if (!doc.ok)
        throw Error(QStringLiteral("unreadable document %1").arg(id));
    QString text;
    for (const auto &table : doc.tables) {
        for (const QStringList &row : table)
            text += row.join(QLatin1Char('\t')) + QLatin1Char('\n');
        text += QLatin1Char('\f');
    }
    QStringList marks = doc.bookmarks.keys();
    std::sort(marks.begin(), marks.end());
    for (const QString &m : marks)
        text += m + QLatin1Char('=') + doc.bookmarks.value(m) + QLatin1Char('\n');
    return text;
}

} // namespace

class TestAdditionTexts : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QVERIFY2(test::office(), qPrintable(test::officeFailure()));
        AppFolder::setPath(QStringLiteral(CF_APP_DIR));
        WorkDir::setPath(m_dir.filePath(QStringLiteral("work/")));
        QVERIFY(QDir().mkpath(WorkDir::path()));
    }

    void documentsReadAsWrittenOneByOne_data()
    {
        QTest::addColumn<QString>("templateId");
        QTest::newRow("施工日志") << QStringLiteral("7");
        QTest::newRow("first template with a code") << QString();
    }
    void documentsReadAsWrittenOneByOne()
    CF_TRY {
        QFETCH(QString, templateId);
        const QStringList first {QStringLiteral("一层"), QStringLiteral("二层 轴线①～⑧"), QStringLiteral("三层")};
        const QStringList more {QStringLiteral("四层"), QString(), QStringLiteral("屋面")};
        QStringList texts[2];
        QString templateName;
        for (int oneByOne = 0; oneByOne < 2; ++oneByOne) {
            ProjectSession session;
            session.projectPath = makeProject(m_dir.path(), QStringLiteral("%1-%2.GZL").arg(QTest::currentDataTag()).arg(oneByOne));
            QCOMPARE(session.openProject(), ProjectSession::OpenResult::Opened);
            QVERIFY(session.openLibrary());
            session.loadProjectTree();
            session.loadTemplateTree();
            QVERIFY(!session.infoBookmarks.isEmpty());
            TreeNode *templateNode = nullptr;
            for (TreeNode *n : session.templateModel().tree().nodeOrder())
                if (n->isGroup() && (templateId.isEmpty() ? !n->code.trimmed().isEmpty() : n->id == templateId)) {
                    templateNode = n;
                    break;
                }
            QVERIFY(templateNode);
            templateName = templateNode->name;
            LibreOfficeHost host(test::office(), LibreOfficeHost::Mode::Hidden);
            host.setWritesInOffice(oneByOne == 0);
            ProjectView view;
            DocumentCycle cycle(session, &host, view);
            DocumentAddition addition(session, cycle, view);
            std::vector<TreeNode *> made;
            for (const QStringList &names : {first, more}) {
                const DocumentAddition::Result r = addition.AddTemplateDocuments(templateNode, nullptr, names);
                made.insert(made.end(), r.documents.begin(), r.documents.end());
            }
            QCOMPARE(made.size(), size_t(first.size() + more.size()));
            for (const TreeNode *d : made)
                texts[oneByOne] << d->name + QLatin1Char('\n') + documentText(session, d->id.toLongLong(), m_dir.path());
            if (host.HasDocument())
                host.CloseDocument();
        }
        for (qsizetype i = 0; i < texts[0].size(); ++i)
            QCOMPARE(texts[0][i], texts[1][i]);
        // The fields are there to compare: the project's values and the lot names.
        QVERIFY2(texts[0].join(QString()).contains(QStringLiteral("（样板）")), qPrintable(templateName));
    }
    CF_TEST_GUARD

private:
    QTemporaryDir m_dir;
};

QTEST_MAIN(TestAdditionTexts)
#include "tst_additiontexts.moc"
