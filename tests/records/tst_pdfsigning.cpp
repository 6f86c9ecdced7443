// Digital signatures on the PDF files: made with a certificate openssl made,
// checked by poppler's pdfsig as valid and whole, and any change after the
// signing seen as such.
#include "TestGuard.h"

#include "records/PdfSigning.h"

#include <QFile>
#include <QPainter>
#include <QPdfWriter>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QTimeZone>

using namespace cf;

namespace {

QString run(const QString &program, const QStringList &args, int *code = nullptr)
{
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(program, args);
    p.waitForFinished(60000);
    if (code)
        *code = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    return QString::fromUtf8(p.readAll());
}

QByteArray readAll(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void writeAll(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(f.write(bytes), bytes.size());
}

} // namespace

class TestPdfSigning : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_dir;
    QString m_p12, m_legacyP12, m_pdf;
    int m_n = 0;

    pdfsign::Certificate certificate(const QString &path, const QByteArray &password)
    {
        pdfsign::Certificate c;
        c.path = path;
        c.password = SecretBytes(password);
        return c;
    }

    QString freshPdf()
    {
        const QString path = m_dir.filePath(QStringLiteral("out%1.pdf").arg(++m_n));
        QFile::copy(m_pdf, path);
        QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        return path;
    }

private slots:
    void initTestCase()
    {
        const QString key = m_dir.filePath(QStringLiteral("k.pem")), cert = m_dir.filePath(QStringLiteral("c.pem"));
        int code = 0;
        const QString made = run(QStringLiteral("openssl"),
                                 {QStringLiteral("req"), QStringLiteral("-x509"), QStringLiteral("-newkey"), QStringLiteral("rsa:2048"),
                                  QStringLiteral("-nodes"), QStringLiteral("-keyout"), key, QStringLiteral("-out"), cert,
                                  QStringLiteral("-days"), QStringLiteral("30"), QStringLiteral("-utf8"), QStringLiteral("-subj"),
                                  QStringLiteral("/CN=测试监理/O=某监理公司")},
                                 &code);
        QVERIFY2(code == 0, qPrintable(made));
        m_p12 = m_dir.filePath(QStringLiteral("t.p12"));
        m_legacyP12 = m_dir.filePath(QStringLiteral("legacy.p12"));
        for (const QString &p12 : {m_p12, m_legacyP12}) {
            QStringList args {QStringLiteral("pkcs12"), QStringLiteral("-export"), QStringLiteral("-in"), cert,
                              QStringLiteral("-inkey"), key, QStringLiteral("-out"), p12, QStringLiteral("-passout"),
                              QStringLiteral("pass:证书密码1")};
            if (p12 == m_legacyP12)
                args << QStringLiteral("-legacy");
            const QString out = run(QStringLiteral("openssl"), args, &code);
            QVERIFY2(code == 0, qPrintable(out));
        }
        m_pdf = m_dir.filePath(QStringLiteral("base.pdf"));
        QPdfWriter writer(m_pdf);
        QPainter painter(&writer);
        painter.drawText(QPointF(100, 100), QStringLiteral("检验批质量验收记录"));
        writer.newPage();
        painter.drawText(QPointF(100, 100), QStringLiteral("第二页"));
        painter.end();
        QVERIFY(QFile::exists(m_pdf));
    }

    void signedPdfIsValid_data()
    {
        QTest::addColumn<bool>("legacy");
        QTest::newRow("current PKCS#12") << false;
        QTest::newRow("legacy PKCS#12") << true;
    }
    void signedPdfIsValid()
    CF_TRY {
        QFETCH(bool, legacy);
        const QString pdf = freshPdf();
        const pdfsign::Certificate c = certificate(legacy ? m_legacyP12 : m_p12, "证书密码1");
        QCOMPARE(pdfsign::signerName(c), QStringLiteral("测试监理"));
        pdfsign::signFile(pdf, c, QDateTime(QDate(2026, 3, 7), QTime(9, 30), QTimeZone(8 * 3600)));
        int code = 0;
        const QString report = run(QStringLiteral("pdfsig"), {pdf}, &code);
        QCOMPARE(code, 0);
        for (const QString &said : {QStringLiteral("Signer Certificate Common Name: 测试监理"),
                                    QStringLiteral("Signature Type: ETSI.CAdES.detached"),
                                    QStringLiteral("Signing Hash Algorithm: SHA-256"),
                                    QStringLiteral("Signing Time: Mar 07 2026"),
                                    QStringLiteral("Total document signed"), QStringLiteral("Signature is Valid.")})
            QVERIFY2(report.contains(said), qPrintable(report));
        // Still the same document: its pages are there.
        QCOMPARE(run(QStringLiteral("qpdf"), {QStringLiteral("--show-npages"), pdf}).trimmed(), QStringLiteral("2"));
    }
    CF_TEST_GUARD

    void changesAfterSigningShow_data()
    {
        QTest::addColumn<int>("kind");
        QTest::newRow("a byte of the document") << 0;
        QTest::newRow("a byte of the signature") << 1;
        QTest::newRow("an update appended") << 2;
    }
    void changesAfterSigningShow()
    CF_TRY {
        QFETCH(int, kind);
        const QString pdf = freshPdf();
        pdfsign::signFile(pdf, certificate(m_p12, "证书密码1"));
        QByteArray bytes = readAll(pdf);
        const qsizetype contents = bytes.indexOf("/Contents <");
        QVERIFY(contents > 0);
        if (kind == 0) {
            const qsizetype at = bytes.indexOf("/MediaBox");
            QVERIFY(at > 0);
            bytes[at + 1] = 'm';
        } else if (kind == 1) {
            // The last bytes of the DER are the signature value: 30 82 hi lo, then the rest.
            const QByteArray head = QByteArray::fromHex(bytes.mid(contents + 11, 8));
            const qsizetype length = 4 + (quint8(head[2]) << 8 | quint8(head[3]));
            const qsizetype at = contents + 11 + 2 * (length - 8);
            bytes[at] = bytes[at] == 'a' ? 'b' : 'a';
        } else {
            bytes.append("\n% appended after the signature\n");
        }
        writeAll(pdf, bytes);
        const QString report = run(QStringLiteral("pdfsig"), {pdf});
        QVERIFY2(!report.contains(QStringLiteral("Signature is Valid.")) || !report.contains(QStringLiteral("Total document signed")),
                 qPrintable(report));
    }
    CF_TEST_GUARD

    void refusedCertificatesChangeNothing_data()
    {
        QTest::addColumn<QString>("which");
        QTest::addColumn<QByteArray>("password");
        QTest::newRow("wrong password") << QStringLiteral("t.p12") << QByteArray("证书密码2");
        QTest::newRow("empty password") << QStringLiteral("t.p12") << QByteArray();
        QTest::newRow("not a certificate") << QStringLiteral("base.pdf") << QByteArray("证书密码1");
        QTest::newRow("missing") << QStringLiteral("none.p12") << QByteArray("证书密码1");
    }
    void refusedCertificatesChangeNothing()
    {
        QFETCH(QString, which);
        QFETCH(QByteArray, password);
        const QString pdf = freshPdf();
        const QByteArray before = readAll(pdf);
        QVERIFY_THROWS_EXCEPTION(Error, pdfsign::signFile(pdf, certificate(m_dir.filePath(which), password)));
        QCOMPARE(readAll(pdf), before);
        QCOMPARE(QDir(m_dir.path()).entryList({QStringLiteral("out*")}).size(), m_n);
    }
};

QTEST_MAIN(TestPdfSigning)
#include "tst_pdfsigning.moc"
