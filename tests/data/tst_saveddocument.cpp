// The check every store of an office save passes: on the office's own files
// from the sample application folder, whole, cut, and as a full disk leaves
// them (a compound file holding nothing but its root).
#include "TestGuard.h"

#include "base/WordCheck.h"
#include "data/SavedDocument.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace cf;

namespace {

QByteArray sampleDoc()
{
    QFile f(QStringLiteral(CF_APP_DIR "/模板库/报验表.doc"));
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

quint32 le32(const QByteArray &b, qsizetype at)
{
    return quint32(quint8(b[at])) | quint32(quint8(b[at + 1])) << 8 | quint32(quint8(b[at + 2])) << 16
           | quint32(quint8(b[at + 3])) << 24;
}

// The same file with every directory entry but the root's emptied: what the
// office wrote into a nearly full folder, at the file's full size.
QByteArray rootOnly(QByteArray doc)
{
    const qsizetype sector = 512;
    const qsizetype fat = (qsizetype(le32(doc, 0x4C)) + 1) * sector; // a small file: one FAT sector
    for (quint32 dir = le32(doc, 0x30); dir < 0xFFFFFFFA; dir = le32(doc, fat + 4 * dir)) {
        const qsizetype at = (qsizetype(dir) + 1) * sector;
        for (qsizetype e = at; e < at + sector; e += 128) {
            if (quint8(doc[e + 0x42]) == 5) { // the root: no children left
                for (int i = 0; i < 4; ++i)
                    doc[e + 0x4C + i] = char(0xFF);
                continue;
            }
            doc.replace(e, 128, QByteArray(128, '\0'));
        }
    }
    return doc;
}

} // namespace

class TestSavedDocument : public QObject
{
    Q_OBJECT
    QTemporaryDir m_dir;

private slots:
    void verdicts_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<bool>("whole");
        const QByteArray doc = sampleDoc();
        QVERIFY(doc.size() > 10240);
        QTest::newRow("the office's save") << doc << true;
        QTest::newRow("cut at 10240 bytes") << doc.left(10240) << false;
        QTest::newRow("cut after its header") << doc.left(1536) << false;
        QTest::newRow("nothing but the root") << rootOnly(doc) << false;
        QTest::newRow("empty") << QByteArray() << false;
        QTest::newRow("flat XML: its size alone") << QByteArray("<?xml version=\"1.0\"?><office:document/>") << true;
        QTest::newRow("a zip cut short") << QByteArray("PK\x03\x04 short zip", 16) << false;
    }
    void verdicts()
    CF_TRY {
        QFETCH(QByteArray, bytes);
        QFETCH(bool, whole);
        const QString path = m_dir.filePath(QStringLiteral("TempGc.tmp"));
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(bytes);
        f.close();
        QCOMPARE(saved::isWhole(path), whole);
        if (whole) {
            saved::requireWhole(path);
            return;
        }
        try {
            saved::requireWhole(path);
            QFAIL("a save that is not whole passed");
        } catch (const IncompleteSave &e) {
            // This disk has room: a full disk is not given as the cause.
            QVERIFY2(!e.message().contains(QStringLiteral("磁盘已满")), qPrintable(e.message()));
            QVERIFY2(e.message().contains(QStringLiteral("没有存入工程")), qPrintable(e.message()));
            QVERIFY2(e.message().contains(QStringLiteral("TempGc.tmp")), qPrintable(e.message()));
            QVERIFY2(e.message().contains(QStringLiteral("空文件")) == bytes.isEmpty(), qPrintable(e.message()));
        }
    }
    CF_TEST_GUARD
};

QTEST_GUILESS_MAIN(TestSavedDocument)
#include "tst_saveddocument.moc"
