// "批量打印" on a project made from the sample library, with a real hidden
// office: the check-box tree, the PDF archive of the checked records, printing
// into a file, a run stopped from the progress window, and the edits of the
// open record stored before the run.
#include "EditedRecordWindow.h"
#include "OfficeFixture.h"
#include "TestGuard.h"
#include "RecordingPrompter.h"

#include "base/AppFolder.h"
#include "base/WorkDir.h"
#include "data/ProjectFile.h"
#include "project/ProjectSession.h"
#include "project/TFrmChild.h"
#include "document/LibreOfficeHost.h"
#include "document/RunOffice.h"
#include "records/Progress.h"
#include "records/ProjectOutput.h"
#include "records/TFrmBatchPrint.h"
#include "project/Resources.h"

#include "data/Signers.h"
#include "records/TFrmSigning.h"

#include <qpdf/QPDF.hh>
#include <qpdf/QPDFOutlineDocumentHelper.hh>
#include <qpdf/QPDFPageDocumentHelper.hh>

#include <QApplication>
#include <QBuffer>
#include <QCheckBox>
#include <QComboBox>
#include <QDirIterator>
#include <QImage>
#include <QLabel>
#include <QPointer>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>

using namespace cf;

namespace {
QStringList outlineTitles(const QString &pdf, int *pages = nullptr)
{
    QPDF q;
    q.processFile(QFile::encodeName(pdf).constData());
    if (pages)
        *pages = int(QPDFPageDocumentHelper(q).getAllPages().size());
    QStringList titles;
    std::function<void(std::vector<QPDFOutlineObjectHelper>, int)> walk = [&](std::vector<QPDFOutlineObjectHelper> items, int depth) {
        for (QPDFOutlineObjectHelper &o : items) {
            titles << QString(depth, QLatin1Char('-')) + QString::fromStdString(o.getTitle());
            walk(o.getKids(), depth + 1);
        }
    };
    QPDFOutlineDocumentHelper helper(q);
    walk(helper.getTopLevelOutlines(), 0);
    return titles;
}
QString pdfText(const QString &pdf)
{
    QProcess text;
    text.start(QStringLiteral("pdftotext"), {pdf, QStringLiteral("-")});
    text.waitForFinished(60000);
    return QString::fromUtf8(text.readAllStandardOutput());
}

// The text of every PDF below dir, by its path there.
QMap<QString, QString> pdfTexts(const QString &dir)
{
    QMap<QString, QString> texts;
    QDirIterator it(dir, {QStringLiteral("*.pdf")}, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString file = it.next();
        texts.insert(QDir(dir).relativeFilePath(file), pdfText(file));
    }
    return texts;
}
} // namespace

class TestBatchPrint : public QObject
{
    Q_OBJECT

private:
    // Lives as long as the test object and holds the project, the work folder and every PDF, each
    // under its own name.
    QTemporaryDir m_dir;
    QString m_project;
    QPointer<TFrmChild> m_window;

    // Runs the command line program with the application folder as its home and returns its
    // trimmed output. It throws on a timeout of 60 seconds or a nonzero exit code, with the
    // program's error text, because a function that returns a value cannot use the QVERIFY macros.
    static QString cli(const QStringList &args)
    {
        QProcess p;
        p.start(QStringLiteral(CF_APP_DIR "/chengfeng-cli"), QStringList {QStringLiteral("--home"), QStringLiteral(CF_APP_DIR)} + args);
        if (!p.waitForFinished(60000) || p.exitCode() != 0)
            throw Error(QStringLiteral("chengfeng-cli %1 failed: %2").arg(args.join(QLatin1Char(' ')), QString::fromUtf8(p.readAllStandardError())));
        return QString::fromUtf8(p.readAllStandardOutput()).trimmed();
    }
    static QString templateOf(const QString &name)
    {
        // The listing has one template on each line, in seven cells parted by tabs; the name is in
        // the last and the ID in the second. Lines of another shape are skipped, and an unknown
        // name gives an empty string.
        for (const QString &line : cli({QStringLiteral("templates"), QStringLiteral(CF_APP_DIR "/模板库/建筑工程.GMB")}).split(QLatin1Char('\n'))) {
            const QStringList cells = line.split(QLatin1Char('\t'));
            if (cells.size() == 7 && cells[6] == name)
                return cells[1];
        }
        return {};
    }
    static void check(TFrmBatchPrint &d, const QString &id, Qt::CheckState state = Qt::Checked)
    {
        // Changes the item the way a user's click on its box would, so the dialog carries the mark
        // up and down the tree. The tree must be filled first, since the item is used untested.
        d.item(id)->setCheckState(0, state);
    }

private slots:
    // 教学楼 { 2 地基 { 4 素土… { 5 一层, 6 二层 } }, 3 主体 { 7 技术交底记录 { 8 交底 } } }
    void initTestCase()
    CF_TRY {
        initResources();
        InstallProgressWindow(); // as the application does: the stop button lives in it
        AppFolder::setPath(QStringLiteral(CF_APP_DIR));
        WorkDir::setPath(m_dir.filePath(QStringLiteral("work/")));
        QDir().mkpath(WorkDir::path());
        QVERIFY2(test::office(), qPrintable(test::officeFailure()));
        TFrmBatchPrint::setOfficeProvider([] { return test::office(); });
        m_project = m_dir.filePath(QStringLiteral("教学楼.GZL"));
        cli({QStringLiteral("new"), m_project, QStringLiteral("--library"), QStringLiteral("建筑工程.GMB")});
        QCOMPARE(cli({QStringLiteral("folder"), m_project, QStringLiteral("1"), QStringLiteral("地基")}), QStringLiteral("2"));
        QCOMPARE(cli({QStringLiteral("folder"), m_project, QStringLiteral("1"), QStringLiteral("主体")}), QStringLiteral("3"));
        cli({QStringLiteral("add"), m_project, templateOf(QStringLiteral("素土、灰土地基检验批质量验收记录")), QStringLiteral("--at"),
             QStringLiteral("2"), QStringLiteral("一层"), QStringLiteral("二层")});
        cli({QStringLiteral("add"), m_project, templateOf(QStringLiteral("技术交底记录")), QStringLiteral("--at"), QStringLiteral("3"),
             QStringLiteral("交底")});
        cli({QStringLiteral("info"), m_project, QStringLiteral("--set"), QStringLiteral("工程名称=实验/教学楼")});
        m_window = new TFrmChild(m_project);
        m_window->show();
        QTRY_VERIFY_WITH_TIMEOUT(m_window->session().projectModel().tree().size() == 8, 20000);
    }
    CF_TEST_GUARD
    // With signers in the project, records with blank places are named before
    // they go out; the exported PDF can carry a digital signature pdfsig accepts.
    void unsignedAskedAndPdfSigned()
    CF_TRY {
        QImage picture(120, 40, QImage::Format_ARGB32);
        picture.fill(Qt::transparent);
        for (int x = 5; x < 115; ++x)
            picture.setPixel(x, 20, qRgba(0, 0, 120, 255));
        QByteArray png;
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        picture.save(&buffer, "PNG");
        SignerStore signers(m_window->session().project().connection());
        signers.add({0, QStringLiteral("王工"), {QStringLiteral("专业监理工程师")}, QString()}, png, "wang-secret");

        const QString key = m_dir.filePath(QStringLiteral("k.pem")), cert = m_dir.filePath(QStringLiteral("c.pem"));
        const QString p12 = m_dir.filePath(QStringLiteral("t.p12"));
        QCOMPARE(QProcess::execute(QStringLiteral("openssl"),
                                   {QStringLiteral("req"), QStringLiteral("-x509"), QStringLiteral("-newkey"), QStringLiteral("rsa:2048"),
                                    QStringLiteral("-nodes"), QStringLiteral("-keyout"), key, QStringLiteral("-out"), cert,
                                    QStringLiteral("-days"), QStringLiteral("30"), QStringLiteral("-subj"), QStringLiteral("/CN=test")}),
                 0);
        QCOMPARE(QProcess::execute(QStringLiteral("openssl"),
                                   {QStringLiteral("pkcs12"), QStringLiteral("-export"), QStringLiteral("-in"), cert,
                                    QStringLiteral("-inkey"), key, QStringLiteral("-out"), p12, QStringLiteral("-passout"),
                                    QStringLiteral("pass:cert-secret")}),
                 0);
        TFrmPdfCertificate::setAsker([p12](QWidget *) {
            pdfsign::Certificate c;
            c.path = p12;
            c.password = SecretBytes(QByteArray("cert-secret"));
            return std::optional<pdfsign::Certificate>(std::move(c));
        });

        struct Interval
        {
            ~Interval() { RunOffice::setRenewEvery(0); }
        } interval;
        const qint64 windowOffice = test::office()->processId();
        for (const bool goOn : {false, true}) {
            // The first pass finds the blanks in offices of the check's own, one for each record.
            RunOffice::setRenewEvery(goOn ? 0 : 1);
            TFrmBatchPrint d(*m_window);
            d.fillTree();
            d.findChild<QCheckBox *>(QStringLiteral("CkBoxSignPdf"))->setChecked(true);
            test::TestPrompter p;
            const QString pdf = m_dir.filePath(QStringLiteral("signed%1.pdf").arg(goOn));
            p.files << pdf;
            p.replies << goOn;
            d.exportSelected();
            QCOMPARE(p.questions.size(), 1);
            QVERIFY2(p.questions[0].contains(QStringLiteral("一层　专业监理工程师")), qPrintable(p.questions[0]));
            QCOMPARE(QFile::exists(pdf), goOn);
            if (goOn) {
                QProcess check;
                check.start(QStringLiteral("pdfsig"), {pdf});
                QVERIFY(check.waitForFinished(60000));
                const QString report = QString::fromUtf8(check.readAllStandardOutput());
                QVERIFY2(report.contains(QStringLiteral("Signature is Valid.")) && report.contains(QStringLiteral("Total document signed")),
                         qPrintable(report));
            }
        }
        QCOMPARE(test::office()->processId(), windowOffice);
        TFrmPdfCertificate::setAsker({});
        signers.remove(QStringLiteral("王工"), "wang-secret");
    }
    CF_TEST_GUARD

    void cleanupTestCase()
    {
        delete m_window;
        TFrmBatchPrint::setOfficeProvider({});
        TFrmBatchPrint::setPrinterChooser({});
    }

    // Names from the project made into file names: bidi controls go, so a
    // right-to-left override cannot turn "记录\u202efdp.exe" into "记录exe.pdf" on screen.
    void safeFileNames_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("file");
        QTest::newRow("plain") << QStringLiteral("一层 C30") << QStringLiteral("一层 C30");
        QTest::newRow("separators") << QStringLiteral("a/b\\c:d") << QStringLiteral("a_b_c_d");
        QTest::newRow("override") << QStringLiteral("记录\u202efdp.exe") << QStringLiteral("记录fdp.exe");
        QTest::newRow("isolates") << QStringLiteral("\u2067甲\u2069\u200e") << QStringLiteral("甲");
        QTest::newRow("controls") << QStringLiteral("a\x1b[1m\u0085b") << QStringLiteral("a_[1m_b");
        QTest::newRow("only bidi") << QStringLiteral("\u202e") << QStringLiteral("_");
    }
    void safeFileNames()
    {
        QFETCH(QString, name);
        QFETCH(QString, file);
        QCOMPARE(ProjectOutput::safeFileName(name), file);
    }

    void layoutAndChecks()
    CF_TRY {
        TFrmBatchPrint d(*m_window);
        d.show();
        QCOMPARE(d.windowTitle(), QStringLiteral("批量打印"));
        QVERIFY(d.findChild<QLabel *>(QStringLiteral("LblTitle"))->text() == TFrmBatchPrint::Heading);
        QVERIFY(!d.findChild<QLabel *>(QStringLiteral("PanelHint"))->isVisible());
        QStringList buttons;
        for (const char *name : {"BtnExport", "BtnPrint", "BtnClose"})
            buttons << d.findChild<QPushButton *>(QLatin1String(name))->text();
        QCOMPARE(buttons, QStringList({QStringLiteral("导出PDF(&D)…"), QStringLiteral("打印(&P)"), QStringLiteral("关闭(&C)")}));
        // Filled by its timer once shown.
        QTRY_VERIFY(d.item(QStringLiteral("8")));
        QCOMPARE(d.tree()->headerItem()->text(1), QStringLiteral("名称"));
        for (int c = 2; c <= 5; ++c)
            QVERIFY(d.tree()->isColumnHidden(c));
        QCOMPARE(d.item(QStringLiteral("5"))->text(1), QStringLiteral("一层"));
        // The root row is current and selected by its name, not by the empty
        // cell beside its box, which would show an empty focus frame.
        QCOMPARE(d.tree()->currentItem(), d.item(QStringLiteral("1")));
        QCOMPARE(d.tree()->currentColumn(), 1);
        QCOMPARE(d.tree()->selectedItems(), QList<QTreeWidgetItem *>({d.item(QStringLiteral("1"))}));
        QVERIFY(d.tree()->allColumnsShowFocus());
        // The whole project starts ticked.
        QCOMPARE(d.checkedDocuments(), QStringList({QStringLiteral("5"), QStringLiteral("6"), QStringLiteral("8")}));
        QCOMPARE(d.item(QStringLiteral("1"))->checkState(0), Qt::Checked);
        check(d, QStringLiteral("1"), Qt::Unchecked);

        // A folder checks everything below; one record unchecked leaves the branch partly checked.
        check(d, QStringLiteral("2"));
        QCOMPARE(d.checkedDocuments(), QStringList({QStringLiteral("5"), QStringLiteral("6")}));
        check(d, QStringLiteral("6"), Qt::Unchecked);
        QCOMPARE(d.item(QStringLiteral("4"))->checkState(0), Qt::PartiallyChecked);
        QCOMPARE(d.item(QStringLiteral("2"))->checkState(0), Qt::PartiallyChecked);
        QCOMPARE(d.item(QStringLiteral("1"))->checkState(0), Qt::PartiallyChecked);
        check(d, QStringLiteral("3"));
        QCOMPARE(d.checkedDocuments(), QStringList({QStringLiteral("5"), QStringLiteral("8")}));
        check(d, QStringLiteral("1"));
        QCOMPARE(d.checkedDocuments().size(), 3);

        // Nothing checked: said, and nothing asked.
        test::TestPrompter p;
        check(d, QStringLiteral("1"), Qt::Unchecked);
        bool asked = false;
        TFrmBatchPrint::setPrinterChooser([&](OutputHost::PrintOptions &, QWidget *) { return asked = true; });
        d.printSelected();
        d.exportSelected();
        QVERIFY(!asked);
        QCOMPARE(p.texts(), QStringList({TFrmBatchPrint::NothingChecked, TFrmBatchPrint::NothingChecked}));
    }
    CF_TEST_GUARD

    // Two folders checked, one partly: one PDF with their outline, in display order.
    void exportChecked()
    CF_TRY {
        TFrmBatchPrint d(*m_window);
        d.fillTree();
        check(d, QStringLiteral("1"), Qt::Unchecked);
        check(d, QStringLiteral("3"));
        check(d, QStringLiteral("6"));
        test::TestPrompter p;
        const QString pdf = m_dir.filePath(QStringLiteral("archive.pdf"));
        p.files << pdf;
        d.exportSelected();
        QCOMPARE(p.dialogs.size(), 1);
        QCOMPARE(p.dialogs[0][0], QStringLiteral("导出PDF"));
        // The PDF is offered under the project's name (made fit for a file name), beside the project file.
        QCOMPARE(p.dialogs[0][3], m_dir.filePath(QStringLiteral("实验_教学楼.pdf")));
        QCOMPARE(p.log.size(), 1);
        QCOMPARE(p.log[0].kind, QStringLiteral("information"));
        QVERIFY2(p.log[0].text.startsWith(QStringLiteral("已导出 2 份资料，共 2 页")), qPrintable(p.log[0].text));
        int pages = 0;
        QCOMPARE(outlineTitles(pdf, &pages),
                 QStringList({QStringLiteral("地基"), QStringLiteral("-素土、灰土地基检验批质量验收记录"), QStringLiteral("--二层"),
                              QStringLiteral("主体"), QStringLiteral("-技术交底记录"), QStringLiteral("--交底")}));
        QCOMPARE(pages, 2);
    }
    CF_TEST_GUARD

    // Print into a file is the archive of the same records; the printer's own
    // run stops on a printer that is not there, with the reason.
    void printChoices()
    CF_TRY {
        TFrmBatchPrint d(*m_window);
        d.fillTree();
        check(d, QStringLiteral("1"), Qt::Unchecked);
        check(d, QStringLiteral("4"));
        test::TestPrompter p;
        const QString pdf = m_dir.filePath(QStringLiteral("printed.pdf"));
        TFrmBatchPrint::setPrinterChooser([&](OutputHost::PrintOptions &o, QWidget *) {
            o.toFile = pdf;
            return true;
        });
        d.printSelected();
        int pages = 0;
        QCOMPARE(outlineTitles(pdf, &pages).size(), 4);
        QCOMPARE(pages, 2);
        TFrmBatchPrint::setPrinterChooser([&](OutputHost::PrintOptions &o, QWidget *) {
            o.printer = QStringLiteral("没有这台");
            return true;
        });
        d.printSelected();
        QCOMPARE(p.log.size(), 2);
        QCOMPARE(p.log[1].kind, QStringLiteral("error"));
        QCOMPARE(p.log[1].text, QStringLiteral("没有名为“没有这台”的打印机"));
        TFrmBatchPrint::setPrinterChooser({});
    }
    CF_TEST_GUARD

    // The stop button, pressed while the second of three records is in hand,
    // ends the run once that record is done.
    void stopAfterCurrent()
    CF_TRY {
        TFrmBatchPrint d(*m_window);
        d.fillTree();
        check(d, QStringLiteral("1"));
        test::TestPrompter p;
        const QString pdf = m_dir.filePath(QStringLiteral("stopped.pdf"));
        p.files << pdf;
        QTimer watch;
        watch.setInterval(5);
        QObject::connect(&watch, &QTimer::timeout, [&] {
            for (QWidget *w : QApplication::topLevelWidgets()) {
                auto *title = w->findChild<QLabel *>(QStringLiteral("lblTitle"));
                auto *stop = w->findChild<QPushButton *>(QStringLiteral("BtnStop"));
                if (title && stop && title->text().contains(QStringLiteral("第 2 份，共 3 份"))) {
                    stop->click();
                    watch.stop();
                }
            }
        });
        watch.start();
        d.exportSelected();
        QCOMPARE(p.log.size(), 1);
        QVERIFY2(p.log[0].text.contains(QStringLiteral("已导出 2 份资料")), qPrintable(p.log[0].text));
        QVERIFY2(p.log[0].text.contains(QStringLiteral("已按要求停止，1 份资料没有处理。")), qPrintable(p.log[0].text));
        QCOMPARE(outlineTitles(pdf).size(), 4);
    }
    CF_TEST_GUARD

    // The record open in the window goes out with its edits, stored first.
    void openRecordStoredFirst()
    CF_TRY {
        const std::unique_ptr<TFrmChild> window = test::windowWithEditedRecord(m_project, QStringLiteral("6"), QStringLiteral("二层东段"));
        QVERIFY(window);

        TFrmBatchPrint d(*window);
        d.fillTree();
        check(d, QStringLiteral("1"), Qt::Unchecked);
        check(d, QStringLiteral("6"));
        test::TestPrompter p;
        const QString pdf = m_dir.filePath(QStringLiteral("edited.pdf"));
        p.files << pdf;
        d.exportSelected();
        QCOMPARE(p.log.size(), 1);
        QProcess text;
        text.start(QStringLiteral("pdftotext"), {pdf, QStringLiteral("-")});
        QVERIFY(text.waitForFinished(60000));
        QVERIFY(QString::fromUtf8(text.readAllStandardOutput()).contains(QStringLiteral("二层东段")));
        QVERIFY(!window->host()->IsModified());
    }
    CF_TEST_GUARD

    // A run longer than the renewal interval goes through an office of its
    // own, started anew between records, never through the window's: every
    // record comes out as a short run on the window's office makes it, the
    // record open in the window goes out with its edits and stays open and
    // editable, and the window's office is the same process throughout.
    void longRunInOfficeOfItsOwn()
    CF_TRY {
        const std::unique_ptr<TFrmChild> window = test::windowWithEditedRecord(m_project, QStringLiteral("5"), QStringLiteral("一层西段"));
        QVERIFY(window);
        const qint64 windowOffice = test::office()->processId();
        struct Interval
        {
            ~Interval() { RunOffice::setRenewEvery(0); }
        } interval;

        // Each record in a PDF of its own, in the window's office (a short run), then
        // in one of the run's own started anew after every record.
        QMap<QString, QString> texts[2];
        for (const int every : {RunOffice::DefaultRenewEvery, 1}) {
            RunOffice::setRenewEvery(every);
            TFrmBatchPrint d(*window);
            d.fillTree();
            check(d, QStringLiteral("1"));
            d.findChild<QComboBox *>(QStringLiteral("CBoxPdfKind"))->setCurrentIndex(1);
            test::TestPrompter p;
            const QString dir = m_dir.filePath(QStringLiteral("each-%1").arg(every));
            p.files << dir;
            d.exportSelected();
            QCOMPARE(p.log.size(), 1);
            QVERIFY2(p.log[0].kind == QStringLiteral("information") && p.log[0].text.startsWith(QStringLiteral("已导出 3 份资料")),
                     qPrintable(p.log[0].text));
            texts[every == 1] = pdfTexts(dir);
        }
        QCOMPARE(texts[1].keys(), texts[0].keys());
        QCOMPARE(texts[1].size(), 3);
        for (auto it = texts[0].cbegin(); it != texts[0].cend(); ++it) {
            QVERIFY2(!it.value().trimmed().isEmpty(), qPrintable(it.key()));
            QVERIFY2(texts[1].value(it.key()) == it.value(), qPrintable(it.key()));
        }
        QCOMPARE(int(std::count_if(texts[1].cbegin(), texts[1].cend(),
                                   [](const QString &t) { return t.contains(QStringLiteral("一层西段")); })),
                 1);

        // The same operation, as the window calls it, says how often its office came back.
        {
            RunOffice::setRenewEvery(1);
            ProjectOutput output(window->session(), test::office());
            OutputObserver quiet;
            const OutputRun run = output.exportEach(m_dir.filePath(QStringLiteral("each-direct")), false, quiet);
            QVERIFY2(run.failures().empty(), qPrintable(run.failureReport()));
            QCOMPARE(run.renewals, 2);
            QCOMPARE(pdfTexts(m_dir.filePath(QStringLiteral("each-direct"))), texts[0]);
        }

        QCOMPARE(test::office()->processId(), windowOffice);
        QVERIFY(window->host()->HasDocument());
        QVERIFY(!window->host()->IsModified());
        window->host()->SetBookmarkText(QStringLiteral("CheckPosition"), QStringLiteral("一层南段"), QStringLiteral(" "));
        QVERIFY(window->host()->IsModified());
    }
    CF_TEST_GUARD
};

QTEST_MAIN(TestBatchPrint)
#include "tst_batchprint.moc"
