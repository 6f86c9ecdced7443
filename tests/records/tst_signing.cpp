// Signing records in a real office: the signer's picture goes into the role's
// place and the date beside it, a signed place is locked, a wrong password
// signs nothing, taking back needs the same password, and no picture is left
// on disk.
#include "Fixtures.h"
#include "OfficeFixture.h"
#include "TestGuard.h"

#include "base/WorkDir.h"
#include "data/ProjectFile.h"
#include "data/Signers.h"
#include "document/BookmarkFilling.h"
#include "document/LibreOfficeHost.h"
#include "document/SignaturePlaces.h"
#include "records/Signing.h"
#include "project/DocumentAddition.h"
#include "project/DocumentCycle.h"
#include "project/ProjectSession.h"
#include "project/ProjectView.h"
#include "RecordingPrompter.h"

#include <com/sun/star/awt/Size.hpp>
#include <com/sun/star/beans/XPropertySet.hpp>
#include <com/sun/star/container/XIndexAccess.hpp>
#include <com/sun/star/graphic/XGraphic.hpp>
#include <com/sun/star/container/XNameAccess.hpp>
#include <com/sun/star/text/XBookmarksSupplier.hpp>
#include <com/sun/star/text/XTextContent.hpp>
#include <com/sun/star/text/XTextGraphicObjectsSupplier.hpp>
#include <com/sun/star/text/XTextRangeCompare.hpp>

#include <QBuffer>
#include <QDirIterator>
#include <QImage>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>

using namespace cf;

namespace {

// These texts must match the part after Sign_ and SignDate_ in the bookmarks that initTestCase()
// writes, and they key the info rows and signers in init(). Changing one here alone leaves a
// signer without a place to sign.
const QString Supervisor = QStringLiteral("专业监理工程师");
const QString Foreman = QStringLiteral("专业工长");

// A signature-like picture with a transparent background whose bytes are its own.
QByteArray signaturePng(quint32 seed, int scale = 1)
{
    // Scale 1 gives 240x80 pixels and scale 10 gives 2400x800.
    QImage image(240 * scale, 80 * scale, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    // A fixed seed gives the same pixels on every run, while different seeds give different
    // pictures.
    QRandomGenerator random(seed);
    // Each column draws its upper edge once: at scale 1 it starts between y 30 and 39 and runs
    // down to 49. The random blue values leave little to compress, so a run of bytes cut from the
    // middle of the PNG is distinctive enough to search for.
    for (int x = 10; x < 230 * scale; ++x)
        for (int y = 30 * scale + int(random.bounded(10)); y < 50 * scale; ++y)
            image.setPixel(x, y, qRgba(0, 0, int(random.bounded(256)), 255));
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// Whether a file under folder holds needle.
QString fileHolding(const QString &folder, const QByteArray &needle)
{
    // Hidden and System bring in dot files and special entries that a plain listing leaves out.
    // Links to folders are not followed, so the walk cannot loop.
    QDirIterator it(folder, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        QFile f(path);
        // The whole file is read and compared as raw bytes; one that cannot be opened is passed
        // over.
        if (f.open(QIODevice::ReadOnly) && f.readAll().contains(needle))
            return path;
    }
    // A null string means nothing was found, so callers test the result with isEmpty().
    return QString();
}

// Whether the role's date stands after its picture in the open document.
bool dateAfterPicture(LibreOfficeHost &host, const QString &role)
{
    using namespace cf::uno;
    namespace css = ::com::sun::star;
    // UNO_QUERY_THROW raises an exception when the interface is not supported, so no reference
    // needs a null check below. A missing date bookmark also ends in an exception from
    // getByName(), not in false.
    css::uno::Reference<css::text::XBookmarksSupplier> marks(host.document(), css::uno::UNO_QUERY_THROW);
    css::uno::Reference<css::text::XTextContent> date(marks->getBookmarks()->getByName(ou(signplaces::dateName(role))),
                                                      css::uno::UNO_QUERY_THROW);
    css::uno::Reference<css::text::XTextGraphicObjectsSupplier> pictures(host.document(), css::uno::UNO_QUERY_THROW);
    css::uno::Reference<css::container::XIndexAccess> all(pictures->getGraphicObjects(), css::uno::UNO_QUERY_THROW);
    // With no picture, or with more than one, it would be unclear which picture the date belongs
    // to, so the answer is false.
    if (all->getCount() != 1)
        return false;
    css::uno::Reference<css::text::XTextContent> picture(all->getByIndex(0), css::uno::UNO_QUERY_THROW);
    // The comparison comes from the text that holds the date, and both ranges must lie in that
    // same text. Equal starts give 0, which counts as not after.
    css::uno::Reference<css::text::XTextRangeCompare> compare(date->getAnchor()->getText(), css::uno::UNO_QUERY_THROW);
    // 1: the first range starts before the second.
    return compare->compareRegionStarts(picture->getAnchor(), date->getAnchor()) == 1;
}

} // namespace

// The test functions share one hidden office and two form files, while init() gives each function,
// and each data row, a new project with three records. A test typically signs through SigningRun,
// then reads the stored bytes or opens the stored record in the host to look at its places. The
// host is shared, so a document left open would reach into the next test; cleanup() closes it.
class TestSigning : public QObject
{
    Q_OBJECT

private:
    // Declared first and so destroyed last: the host, the project and the looked-at record are
    // gone before their folder is removed.
    QTemporaryDir m_dir;
    // m_form has signature places for both roles, m_plain has none.
    QString m_form, m_plain;
    std::unique_ptr<LibreOfficeHost> m_host;
    // Two seeds give two signers whose picture bytes differ.
    const QByteArray m_wangPng = signaturePng(11), m_zhaoPng = signaturePng(12);
    // Counts the project files, so that each run of init() writes to a new name.
    int m_n = 0;
    ProjectFile m_project;
    // Records 0 and 1 are made from m_form and record 2 from m_plain. Their ids follow directly on
    // the root's id, which dateFollowsThePicture() relies on.
    QList<SignTarget> m_records;
    std::unique_ptr<QTemporaryDir> m_look; // the stored record looked at, gone after the test

    // Made anew on each call, so it takes the connection of the project that init() opened for the
    // running test.
    SignerStore store() { return SignerStore(m_project.connection()); }

    // Tests compare these bytes before and after an action to show that a refused change stored
    // nothing.
    QByteArray stored(qint64 id) { return m_project.documentBytes(id); }

    // The stored record in the host, for a look at its places.
    void openStored(qint64 id)
    {
        // Replacing m_look deletes the folder of the record looked at before, so a test closes
        // that document before it calls this again.
        m_look = std::make_unique<QTemporaryDir>(m_dir.filePath(QStringLiteral("look-XXXXXX")));
        const QString file = m_look->filePath(QStringLiteral("record.doc"));
        QVERIFY(m_project.readDocument(id, file));
        m_host->OpenDocument(file);
    }

private slots:
    void initTestCase()
    CF_TRY {
        // When this check fails, Qt Test runs none of the test functions, so they need not ask
        // again whether there is an office.
        QVERIFY2(test::office(), qPrintable(test::officeFailure()));
        // Set before the host is made, so that working files go under m_dir and
        // noPictureLeftOnDisk() can list them all in one place.
        WorkDir::setPath(m_dir.filePath(QStringLiteral("work/")));
        QVERIFY(QDir().mkpath(WorkDir::path()));
        m_host = std::make_unique<LibreOfficeHost>(test::office(), LibreOfficeHost::Mode::Hidden);
        using test::bookmark;
        using test::collapsedBookmark;
        m_form = test::makeDocument(
            m_dir.filePath(QStringLiteral("form.doc")),
            test::para(QStringLiteral("检验批质量验收记录"))
                + test::table(QStringLiteral("T"),
                              {{QStringLiteral("施工单位"),
                                QStringLiteral("专业工长：") + collapsedBookmark(QStringLiteral("Sign_专业工长"))
                                    + bookmark(QStringLiteral("SignDate_专业工长"), QStringLiteral("年　月　日"))},
                               {QStringLiteral("监理单位"),
                                QStringLiteral("专业监理工程师：") + bookmark(QStringLiteral("Sign_专业监理工程师"), QStringLiteral("　　　"))
                                    + collapsedBookmark(QStringLiteral("SignDate_专业监理工程师"))}}));
        // A record made from this gives the NoPlace outcome.
        m_plain = test::makeDocument(m_dir.filePath(QStringLiteral("plain.doc")), test::para(QStringLiteral("没有签名栏")));
    }
    CF_TEST_GUARD

    void init()
    CF_TRY {
        // The project of the previous test is still open here, since cleanup() leaves it so.
        m_project.close();
        // The counter goes up before use: the first project is p1.GZL, the next p2.GZL.
        const QString path = m_dir.filePath(QStringLiteral("p%1.GZL").arg(++m_n));
        QList<test::InfoRow> info = test::standardInfo();
        // 张三 and 王五 are the names blanksListUnsignedRoles() expects for these roles. They differ
        // from the signers added below, so an expected name cannot be mistaken for the name of
        // someone who signed.
        info.append({Foreman, QStringLiteral("张三"), 0, QStringLiteral("GC专业工长")});
        info.append({Supervisor, QStringLiteral("王五"), 0, QStringLiteral("GC专业监理工程师")});
        test::makeProjectFile(path, info);
        m_project.open(path);
        m_project.insertRoot(path);
        // Read right after insertRoot(), before any record exists, because the records' parent and
        // their ids are counted from it.
        const qint64 root = m_project.maxId();
        NodeRow doc;
        doc.pid = QString::number(root);
        doc.sid = QStringLiteral("2");
        m_records.clear();
        // The records get the ids root + 1 to root + 3 and the names 一层0 to 一层2; only the last one
        // uses the plain document.
        for (int i = 0; i < 3; ++i) {
            doc.name = QStringLiteral("一层%1").arg(i);
            m_project.insertDocument(root + 1 + i, i, doc, i == 2 ? m_plain : m_form);
            m_records.append({root + 1 + i, doc.name});
        }
        // 王工 holds only the supervisor's role. 赵工 holds the foreman's role and one more for which
        // the form has no place.
        store().add({0, QStringLiteral("王工"), {Supervisor}, QStringLiteral("某监理公司")}, m_wangPng, "wang-secret");
        store().add({0, QStringLiteral("赵工"), {Foreman, QStringLiteral("项目专业质量检查员")}, QStringLiteral("某建设集团")},
                    m_zhaoPng, "zhao-secret");
    }
    CF_TEST_GUARD

    void cleanup()
    {
        // A test that failed halfway, or that ends on a look at a record, leaves its document
        // open. It is closed before m_look goes, because its file lies in that folder.
        if (m_host->HasDocument())
            m_host->CloseDocument();
        m_look.reset();
    }

    // One call signs all three records, which covers a signer with a place, another role's place
    // left alone, and a record with no place at all.
    void signFillsOwnPlacesOnly()
    CF_TRY {
        SigningRun run(m_project, *m_host);
        // A fixed day makes the date text predictable: 7 March 2026 is written as 2026年03月07日,
        // with zeros in front of the month and day.
        run.today = QDate(2026, 3, 7);
        const auto outcomes = run.sign(QStringLiteral("王工"), "wang-secret", m_records);
        // There is one outcome for each target, in the order of the targets, so the indexes below
        // match m_records.
        QCOMPARE(int(outcomes.size()), 3);
        QCOMPARE(outcomes[0].result, SigningRun::Result::Signed);
        QCOMPARE(outcomes[0].roles, QStringList {Supervisor});
        QCOMPARE(outcomes[1].result, SigningRun::Result::Signed);
        // A record without a place is reported in its outcome and does not stop the run.
        QCOMPARE(outcomes[2].result, SigningRun::Result::NoPlace);

        openStored(m_records[0].id);
        QCOMPARE(signplaces::picturesIn(*m_host, Supervisor), 1);
        QCOMPARE(signplaces::picturesIn(*m_host, Foreman), 0);
        QCOMPARE(m_host->BookmarkText(signplaces::dateName(Supervisor)), QStringLiteral("2026年03月07日"));
        QCOMPARE(m_host->BookmarkText(signplaces::dateName(Foreman)), QStringLiteral("年　月　日"));
        // Signing leaves the places themselves in the document, so both roles are still found.
        QCOMPARE(signplaces::roles(*m_host), (QStringList {Foreman, Supervisor}));
        m_host->CloseDocument();

        const auto s = store().signatureAt(m_records[0].id, Supervisor);
        QVERIFY(s);
        QCOMPARE(s->signerName, QStringLiteral("王工"));
        // A record without a place gets no signature entry either.
        QVERIFY(!store().signatureAt(m_records[2].id, Supervisor));
    }
    CF_TEST_GUARD

    // As the sample's forms lay them out: the name, the place and the date one after the other.
    void dateFollowsThePicture()
    CF_TRY {
        // All three bookmarks are empty and stand in one paragraph with a wide space between
        // neighbours, so a picture put in at the wrong position would end up after the date.
        const QString form = test::makeDocument(
            m_dir.filePath(QStringLiteral("row.doc")),
            test::para(QStringLiteral("专业监理工程师：") + test::collapsedBookmark(QStringLiteral("GC专业监理工程师"))
                       + QStringLiteral("　") + test::collapsedBookmark(QStringLiteral("Sign_专业监理工程师"))
                       + QStringLiteral("　") + test::collapsedBookmark(QStringLiteral("SignDate_专业监理工程师"))));
        // The next free id after the three records of init().
        const qint64 id = m_records.last().id + 1;
        NodeRow doc;
        // The first record has the id root + 1, so one less is the root.
        doc.pid = QString::number(m_records.first().id - 1);
        doc.sid = QStringLiteral("2");
        doc.name = QStringLiteral("一行");
        m_project.insertDocument(id, 9, doc, form);
        SigningRun run(m_project, *m_host);
        QCOMPARE(run.sign(QStringLiteral("王工"), "wang-secret", {{id, doc.name}})[0].result, SigningRun::Result::Signed);
        openStored(id);
        QVERIFY(dateAfterPicture(*m_host, Supervisor));
    }
    CF_TEST_GUARD

    // Deleting a signature in the editor is not stored; other edits of the record are.
    void editorKeepsSignedPlaces()
    CF_TRY {
        SigningRun run(m_project, *m_host);
        run.sign(QStringLiteral("王工"), "wang-secret", m_records.mid(0, 1));
        // The baseline is the signed record, not the blank one, since a refused store must keep
        // the signature.
        const QByteArray signedBytes = stored(m_records[0].id);
        ProjectSession session;
        // The session opens the same project file beside m_project, so stored() can read what the
        // session wrote.
        session.open(m_project.path(), ProjectSession::WritableTree);
        ProjectView view;
        DocumentCycle cycle(session, m_host.get(), view);
        TreeNode *node = session.projectModel().tree().find(QString::number(m_records[0].id));
        QVERIFY(node);
        // Collects the messages that storing brings up, so the test can count them and read their
        // text.
        test::TestPrompter prompts;

        cycle.openProjectNode(node);
        QCOMPARE(signplaces::picturesIn(*m_host, Supervisor), 1);
        // Stands in for a user deleting the picture and date while the record is open.
        signplaces::clear(*m_host, Supervisor);
        cycle.storeAndCloseDocument(-1);
        // One message names the role, and the stored bytes stay as they were signed.
        QCOMPARE(prompts.messages.size(), 1);
        QVERIFY2(prompts.messages[0].contains(QStringLiteral("专业监理工程师")), qPrintable(prompts.messages[0]));
        QCOMPARE(stored(m_records[0].id), signedBytes);

        // Opening the record again brings back the stored content, picture included.
        cycle.openProjectNode(node);
        QCOMPARE(signplaces::picturesIn(*m_host, Supervisor), 1);
        // The foreman has not signed, so this date is still free to edit, even though the
        // supervisor's place in the same record is locked.
        m_host->SetBookmarkText(signplaces::dateName(Foreman), QStringLiteral("补写"), LibreOfficeHost::ReplaceMode);
        cycle.storeAndCloseDocument(-1);
        // Still the one message from the first store: this edit went through without another.
        QCOMPARE(prompts.messages.size(), 1);
        QVERIFY(stored(m_records[0].id) != signedBytes);
        // The window's working file, which goes with its working folder at exit.
        QVERIFY(QFile::remove(DocumentCycle::projectDocumentFile()));
    }
    CF_TEST_GUARD

    // A copy of a signed record (克隆表格, 快速增加) holds no signature: neither
    // the picture nor the date, while its places stay to be signed.
    void copiesStartUnsigned_data()
    {
        // clone chooses between CloneDocument() and QuickAddDocuments(); openFirst tells whether
        // the signed record itself is in the editor at that time.
        QTest::addColumn<bool>("clone");
        QTest::addColumn<bool>("openFirst");
        QTest::newRow("clone of the open record") << true << true;
        QTest::newRow("clone of a record not open") << true << false;
        QTest::newRow("quick add") << false << true;
    }
    void copiesStartUnsigned()
    CF_TRY {
        QFETCH(bool, clone);
        QFETCH(bool, openFirst);
        SigningRun run(m_project, *m_host);
        run.today = QDate(2026, 3, 7);
        run.sign(QStringLiteral("王工"), "wang-secret", m_records.mid(0, 1));
        const QByteArray signedBytes = stored(m_records[0].id);
        // Declared outside the block below, because the ids are needed after the session and the
        // document cycle in it have been destroyed.
        QList<qint64> copies;
        {
            ProjectSession session;
            session.open(m_project.path(), ProjectSession::WritableTree);
            ProjectView view;
            DocumentCycle cycle(session, m_host.get(), view);
            test::TestPrompter prompts;
            TreeNode *node = session.projectModel().tree().find(QString::number(m_records[0].id));
            QVERIFY(node);
            // Without openFirst, record 1 is opened instead, so record 0 is copied while the
            // editor holds a different document.
            cycle.openProjectNode(openFirst ? node : session.projectModel().tree().find(QString::number(m_records[1].id)));
            DocumentAddition addition(session, cycle, view);
            if (clone) {
                copies << addition.CloneDocument(node)->id.toLongLong();
            } else {
                // Two names are asked for, so that every copy of a batch is checked and not just
                // the first.
                for (const TreeNode *d : addition.QuickAddDocuments(node, {QStringLiteral("二层"), QStringLiteral("三层")}).documents)
                    copies << d->id.toLongLong();
            }
            cycle.storeAndCloseDocument(-1);
            // Copying and closing must bring up no message, such as the one for a changed signed
            // place.
            QVERIFY2(prompts.messages.isEmpty(), qPrintable(prompts.messages.join(QLatin1Char('\n'))));
            // The window's working files, which go with its working folder at exit.
            QFile::remove(DocumentCycle::projectDocumentFile());
            QFile::remove(DocumentCycle::saveCopyFile());
        }
        QVERIFY(!copies.isEmpty());
        // The signature is removed from the copies only; the source keeps its signed bytes.
        QCOMPARE(stored(m_records[0].id), signedBytes);
        for (const qint64 id : copies) {
            // The copy must be clean in both respects: no signature entry in the store, and no
            // picture or date in the document.
            QVERIFY(store().signaturesOf(id).empty());
            openStored(id);
            QCOMPARE(signplaces::picturesIn(*m_host, Supervisor), 0);
            QCOMPARE(m_host->BookmarkText(signplaces::dateName(Supervisor)), QString());
            QCOMPARE(signplaces::roles(*m_host), (QStringList {Foreman, Supervisor}));
            // An unsigned role's place keeps what the form holds.
            QCOMPARE(m_host->BookmarkText(signplaces::dateName(Foreman)), QStringLiteral("年　月　日"));
            m_host->CloseDocument();
        }
        // The copy can be signed on its own.
        QCOMPARE(run.sign(QStringLiteral("王工"), "wang-secret", {{copies[0], QStringLiteral("复件")}})[0].result,
                 SigningRun::Result::Signed);
    }
    CF_TEST_GUARD

    // The date beside a signature is locked with it: a store that changed it is
    // refused and the record keeps its signed content.
    void signedDateIsLocked_data()
    {
        // Each row replaces the signed date 2026年03月07日: with a different valid day, with text
        // that is no date, and with nothing.
        QTest::addColumn<QString>("date");
        QTest::newRow("another day") << QStringLiteral("2026年03月08日");
        QTest::newRow("other text") << QStringLiteral("改过");
        QTest::newRow("emptied") << QString();
    }
    void signedDateIsLocked()
    CF_TRY {
        QFETCH(QString, date);
        SigningRun run(m_project, *m_host);
        run.today = QDate(2026, 3, 7);
        run.sign(QStringLiteral("王工"), "wang-secret", m_records.mid(0, 1));
        const QByteArray signedBytes = stored(m_records[0].id);
        ProjectSession session;
        session.open(m_project.path(), ProjectSession::WritableTree);
        ProjectView view;
        DocumentCycle cycle(session, m_host.get(), view);
        TreeNode *node = session.projectModel().tree().find(QString::number(m_records[0].id));
        QVERIFY(node);
        test::TestPrompter prompts;
        cycle.openProjectNode(node);
        QCOMPARE(m_host->BookmarkText(signplaces::dateName(Supervisor)), QStringLiteral("2026年03月07日"));
        // Only the date is changed and the picture stays, so a check that looked at pictures alone
        // would miss it.
        m_host->SetBookmarkText(signplaces::dateName(Supervisor), date, LibreOfficeHost::ReplaceMode);
        cycle.storeAndCloseDocument(-1);
        QCOMPARE(prompts.messages.size(), 1);
        QVERIFY2(prompts.messages[0].contains(QStringLiteral("签名日期")), qPrintable(prompts.messages[0]));
        QCOMPARE(stored(m_records[0].id), signedBytes);
        // noPictureLeftOnDisk() reports ordinary files found under the work folder, so a test must
        // not leave its own there.
        QVERIFY(QFile::remove(DocumentCycle::projectDocumentFile()));
        // The edit kept beside holds the signed record: it goes with the test.
        QDir recovery(WorkDir::recoveryFolder());
        for (const QString &name : recovery.entryList(QDir::Files))
            QVERIFY(recovery.remove(name));
    }
    CF_TEST_GUARD

    // The record holds a picture for print, drawn anew at 300 dpi for the size
    // it is shown: the signer's sealed bytes never leave the signer's store.
    void recordHoldsAPrintRendition_data()
    {
        // Scale 1 is a 240x80 picture and scale 10 one of 2400x800, to check both a source below
        // the print resolution and one above it.
        QTest::addColumn<int>("scale");
        QTest::newRow("smaller than print") << 1;
        QTest::newRow("larger than print") << 10;
    }
    void recordHoldsAPrintRendition()
    CF_TRY {
        QFETCH(int, scale);
        const QByteArray png = signaturePng(21, scale);
        // A signer of its own, because the picture has to vary with the scale. It lives in this
        // test's project only.
        store().add({0, QStringLiteral("孙工"), {Foreman}, QString()}, png, "sun-secret");
        SigningRun run(m_project, *m_host);
        QCOMPARE(run.sign(QStringLiteral("孙工"), "sun-secret", m_records.mid(0, 1))[0].result, SigningRun::Result::Signed);
        // 48 bytes from the middle of the PNG lie in its compressed pixels, past the header that
        // PNG files have in common. Finding them in the record would mean the original was
        // embedded as it is.
        QVERIFY(!stored(m_records[0].id).contains(png.mid(png.size() / 2, 48)));
        openStored(m_records[0].id);
        using namespace cf::uno;
        namespace css = ::com::sun::star;
        css::uno::Reference<css::text::XTextGraphicObjectsSupplier> pictures(m_host->document(), css::uno::UNO_QUERY_THROW);
        css::uno::Reference<css::container::XIndexAccess> all(pictures->getGraphicObjects(), css::uno::UNO_QUERY_THROW);
        // One signer with one place gives one picture, so index 0 below is the signature.
        QCOMPARE(int(all->getCount()), 1);
        css::uno::Reference<css::beans::XPropertySet> object(all->getByIndex(0), css::uno::UNO_QUERY_THROW);
        // The size shown in the document, in hundredths of a millimetre; 2540 of them make an
        // inch.
        const sal_Int32 width = getProp<sal_Int32>(object, "Width"), height = getProp<sal_Int32>(object, "Height");
        css::uno::Reference<css::beans::XPropertySet> graphic(
            getProp<css::uno::Reference<css::graphic::XGraphic>>(object, "Graphic"), css::uno::UNO_QUERY_THROW);
        // The pixels the embedded picture really has, whatever size it is shown at.
        const css::awt::Size pixels = getProp<css::awt::Size>(graphic, "SizePixel");
        // The limit is 300 pixels per inch plus one for rounding, as the integer division cuts off
        // the fraction. A width of 3000 gives 900000 / 2540 = 354, so up to 355 pixels pass.
        QVERIFY2(pixels.Width <= width * 300 / 2540 + 1 && pixels.Height <= height * 300 / 2540 + 1,
                 qPrintable(QStringLiteral("%1x%2 px in %3x%4").arg(pixels.Width).arg(pixels.Height).arg(width).arg(height)));
    }
    CF_TEST_GUARD

    void signedPlaceIsLocked()
    CF_TRY {
        SigningRun run(m_project, *m_host);
        run.sign(QStringLiteral("王工"), "wang-secret", m_records.mid(0, 1));
        const QByteArray before = stored(m_records[0].id);
        // A second signer of the same role finds the place taken.
        store().add({0, QStringLiteral("钱工"), {Supervisor}, QString()}, signaturePng(13), "qian-secret");
        // The place is taken for its own signer as well as for the other one, and in both cases
        // the detail names 王工, who holds it.
        for (const QString &who : {QStringLiteral("王工"), QStringLiteral("钱工")}) {
            const auto again = run.sign(who, who == QStringLiteral("王工") ? "wang-secret" : "qian-secret", m_records.mid(0, 1));
            QCOMPARE(again[0].result, SigningRun::Result::AlreadySigned);
            QVERIFY(again[0].detail.contains(QStringLiteral("王工")));
        }
        // The refused attempts must leave the document bytes and the recorded signer as they were.
        QCOMPARE(stored(m_records[0].id), before);
        QCOMPARE(store().signatureAt(m_records[0].id, Supervisor)->signerName, QStringLiteral("王工"));
    }
    CF_TEST_GUARD

    void wrongPasswordChangesNothing_data()
    {
        QTest::addColumn<bool>("take");
        QTest::newRow("sign") << false;
        QTest::newRow("take back") << true;
    }
    void wrongPasswordChangesNothing()
    CF_TRY {
        QFETCH(bool, take);
        SigningRun run(m_project, *m_host);
        // Taking back needs signatures to begin with; without them the unchanged records would
        // prove nothing.
        if (take)
            run.sign(QStringLiteral("王工"), "wang-secret", m_records);
        // Read after the signing above, so for taking back the baseline is the signed content.
        QList<QByteArray> before;
        for (const SignTarget &r : m_records)
            before << stored(r.id);
        const size_t signatures = store().signatures().size();
        // Another signer's valid password, the right one with its last letter in the wrong case,
        // and an empty one.
        for (const QByteArray wrong : {QByteArray("zhao-secret"), QByteArray("wang-secreT"), QByteArray()}) {
            // A wrong password ends the whole call with an exception; it is not reported as an
            // outcome for each record.
            if (take)
                QVERIFY_THROWS_EXCEPTION(WrongPassword, run.unsign(QStringLiteral("王工"), wrong, m_records));
            else
                QVERIFY_THROWS_EXCEPTION(WrongPassword, run.sign(QStringLiteral("王工"), wrong, m_records));
        }
        for (int i = 0; i < m_records.size(); ++i)
            QCOMPARE(stored(m_records[i].id), before[i]);
        QCOMPARE(store().signatures().size(), signatures);
    }
    CF_TEST_GUARD

    void takeBackNeedsTheSigner()
    CF_TRY {
        // Record 0 ends up with both signatures and record 1 with the supervisor's only, so one
        // signer's taking back can be told from the other's.
        SigningRun run(m_project, *m_host);
        run.sign(QStringLiteral("王工"), "wang-secret", m_records);
        run.sign(QStringLiteral("赵工"), "zhao-secret", m_records.mid(0, 1));
        // Another signer's password takes back only that signer's own places.
        const auto other = run.unsign(QStringLiteral("赵工"), "zhao-secret", m_records.mid(1, 1));
        // 赵工 gives the right password but has signed nothing in record 1, so the outcome is
        // NotSigner and the signature of 王工 stays.
        QCOMPARE(other[0].result, SigningRun::Result::NotSigner);
        QVERIFY(store().signatureAt(m_records[1].id, Supervisor));

        const auto back = run.unsign(QStringLiteral("王工"), "wang-secret", m_records.mid(0, 1));
        QCOMPARE(back[0].result, SigningRun::Result::Unsigned);
        QCOMPARE(back[0].roles, QStringList {Supervisor});
        QVERIFY(!store().signatureAt(m_records[0].id, Supervisor));
        // Only the caller's own role is released; the foreman's signature in the same record
        // stays, in the store and in the document.
        QVERIFY(store().signatureAt(m_records[0].id, Foreman));
        openStored(m_records[0].id);
        QCOMPARE(signplaces::picturesIn(*m_host, Supervisor), 0);
        QCOMPARE(signplaces::picturesIn(*m_host, Foreman), 1);
        // The date is emptied along with the picture, but the place's bookmark has to survive, or
        // the record could not be signed again.
        QCOMPARE(m_host->BookmarkText(signplaces::dateName(Supervisor)), QString());
        QVERIFY(m_host->BookmarkExists(signplaces::placeName(Supervisor)));
        m_host->CloseDocument();

        // The place is open again.
        const auto again = run.sign(QStringLiteral("王工"), "wang-secret", m_records.mid(0, 1));
        QCOMPARE(again[0].result, SigningRun::Result::Signed);
    }
    CF_TEST_GUARD

    void blanksListUnsignedRoles()
    CF_TRY {
        SigningRun run(m_project, *m_host);
        run.sign(QStringLiteral("王工"), "wang-secret", m_records.mid(0, 1));
        // The result runs over all three records, in their order, and has one entry for each role
        // that is still open.
        const auto blanks = run.blanks(m_records);
        QList<QStringList> got;
        for (const SigningRun::Blank &b : blanks)
            got.append({QString::number(b.id), b.record, b.role, b.expected});
        // Record 0 lacks only the foreman, record 1 lacks both roles, and record 2 adds nothing
        // because it has no places: three rows in all.
        const QList<QStringList> want {
            {QString::number(m_records[0].id), m_records[0].name, Foreman, QStringLiteral("张三")},
            {QString::number(m_records[1].id), m_records[1].name, Foreman, QStringLiteral("张三")},
            {QString::number(m_records[1].id), m_records[1].name, Supervisor, QStringLiteral("王五")},
        };
        QCOMPARE(got, want);
    }
    CF_TEST_GUARD

    void noPictureLeftOnDisk()
    CF_TRY {
        SigningRun run(m_project, *m_host);
        // Signing, taking back and listing blanks are all run first, so that leftovers of any of
        // the three would be found.
        run.sign(QStringLiteral("王工"), "wang-secret", m_records);
        run.unsign(QStringLiteral("王工"), "wang-secret", m_records.mid(1, 1));
        run.blanks(m_records);
        // The picture's pixels, as the PNG holds them.
        const QByteArray needle = m_wangPng.mid(m_wangPng.size() / 2, 48);
        // m_dir lies in the temporary folder, so this search also reads the project files, where
        // the signer's picture must not appear in plain bytes.
        for (const QString &folder : {QDir::tempPath(), QDir::homePath()}) {
            const QString found = fileHolding(folder, needle);
            QVERIFY2(found.isEmpty(), qPrintable(found));
        }
        // The runs' folders are gone; the host's own folder holds links only.
        QStringList left;
        // Unlike the search above, this one counts files whatever they hold, so a leftover record
        // without the picture is found too.
        QDirIterator it(WorkDir::path(), QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
        while (it.hasNext())
            if (const QString path = it.next(); !QFileInfo(path).isSymLink())
                left << path;
        // The message lists the paths left over, which shows at once which step did not clean up.
        QVERIFY2(left.isEmpty(), qPrintable(left.join(QLatin1Char(' '))));
    }
    CF_TEST_GUARD
};

QTEST_MAIN(TestSigning)
#include "tst_signing.moc"
