// chengfeng-cli signers, signer, sign, unsign and unsigned, run as processes on
// records made from the sample library's forms, passwords through a file
// descriptor (standard input here), never on the command line.
#include "CliRunner.h"
#include "Fixtures.h"
#include "TestGuard.h"

#include "base/AppFolder.h"
#include "data/ProjectFile.h"
#include "data/TemplateLibrary.h"

#include <QBuffer>
#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

using namespace cf;

namespace {

// Set at build time. Both the tool and the sample template library are found under this folder.
const QString App = QStringLiteral(CF_APP_DIR);

// Result of one process. A code of -1 stands for a crash or a kill, and matches none of the codes
// 0, 1 and 2 the tests expect.
struct Run
{
    int code;
    QString out, err;
};

// A program with input on its standard input.
Run cli0(const QString &program, const QStringList &args, const QByteArray &input)
{
    QProcess p;
    p.start(program, args);
    p.waitForStarted();
    p.write(input);
    // Closing the channel sends end of file once the input is written. Without it a tool that
    // waits for more input, such as a second password line, would hang until the timeout.
    p.closeWriteChannel();
    // Three minutes at most. After the kill the second wait lets the process end, so that its exit
    // status and remaining output can be read below.
    if (!p.waitForFinished(180000)) {
        p.kill();
        p.waitForFinished();
    }
    return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1, QString::fromUtf8(p.readAllStandardOutput()),
            QString::fromUtf8(p.readAllStandardError())};
}

// The tool with input on its standard input.
Run cli(const QStringList &args, const QByteArray &input = QByteArray())
{
    return cli0(App + QStringLiteral("/chengfeng-cli"), args, input);
}

// Empty parts are dropped, so the newline at the end of the output adds no extra entry. Blank
// lines inside the output vanish too, so use the raw text where they matter.
QStringList lines(const QString &text)
{
    return text.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

} // namespace

// Each test makes a fresh project file with makeProject, then changes and reads it through
// separate runs of the tool, so whatever one run leaves for the next has to be in that file. The
// signature picture and the form are shared by all tests and come from initTestCase, which must
// succeed first. Expected output relies on the records made in makeProject: IDs 3 to 5, named 一层3
// to 一层5.
class TestCliSign : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_dir;
    QString m_picture, m_lotForm;
    // Raised before each use, giving p1.GZL, p2.GZL and so on. Test rows therefore do not meet
    // signers or signatures left by an earlier row.
    int m_n = 0;

    // root 1 { folder 2 { records 3, 4, 5 from the sample's first inspection-lot form } }.
    QString makeProject()
    {
        const QString path = m_dir.filePath(QStringLiteral("p%1.GZL").arg(++m_n));
        // 王五, entered here for 专业监理工程师, is the name expected in the last column when a blank place
        // of that role is listed. It is a value of the project and not a signer: the signer in the
        // tests is 王工.
        test::makeProjectFile(path, {{QStringLiteral("工程名称"), QStringLiteral("教学楼"), -1, QStringLiteral("GC工程名称")},
                                     {QStringLiteral("专业监理工程师"), QStringLiteral("王五"), 0, QStringLiteral("GC专业监理工程师")},
                                     {QStringLiteral("专业工长"), QStringLiteral("张三"), 0, QStringLiteral("GC专业工长")}});
        // The object is local and gone when the path is returned, before any run of the tool opens
        // the same file.
        ProjectFile pf;
        pf.open(path);
        pf.insertNode(1, 0, {QString(), QStringLiteral("0"), QStringLiteral("-1"), {}, {}, QStringLiteral("工程"), {}});
        pf.insertFolder(2, 1, QStringLiteral("1"), QStringLiteral("资料"));
        // The loop makes 一层3, 一层4 and 一层5, all from the same form, so each record has the same
        // places to sign.
        for (int id = 3; id <= 5; ++id)
            pf.insertDocument(id, id - 1, {QString(), QStringLiteral("2"), QStringLiteral("2"), {}, {}, QStringLiteral("一层%1").arg(id), {}},
                              m_lotForm);
        return path;
    }

    Run addSigner(const QString &project, const QString &name, const QString &role, const QByteArray &password)
    {
        // The password goes in twice, one line each, because adding a signer asks for it again.
        // The unit is fixed, and shows up as the third column of signers.
        return cli({QStringLiteral("signer"), QStringLiteral("add"), project, QStringLiteral("--name"), name,
                    QStringLiteral("--role"), role, QStringLiteral("--unit"), QStringLiteral("某单位"),
                    QStringLiteral("--picture"), m_picture, QStringLiteral("--password-fd"), QStringLiteral("0")},
                   password + '\n' + password + '\n');
    }

    // Turns the exit code of unsigned into a list: 0 means nothing is blank, 1 with a silent
    // standard error means the printed lines are the blank places. Anything else becomes a single
    // "failed: " entry, so a crash or an error cannot pass for a fully signed project, and the
    // message shows up in the failed comparison.
    QStringList blanks(const QString &project, const QString &role)
    {
        const Run r = cli({QStringLiteral("unsigned"), project, QStringLiteral("--role"), role});
        if (r.code == 0)
            return {};
        if (r.code != 1 || !r.err.isEmpty())
            return {QStringLiteral("failed: ") + r.err};
        return lines(r.out);
    }

private slots:
    void initTestCase()
    CF_TRY {
        QImage image(200, 60, QImage::Format_ARGB32);
        image.fill(Qt::transparent);
        // Draws a thin opaque blue zigzag on the transparent ground. x runs from 10 to 189 and y
        // stays between 30 and 36, inside the 60 pixel height; at x = 10 the remainder is 3, so y
        // is 33.
        for (int x = 10; x < 190; ++x)
            image.setPixel(x, 30 + (x % 7), qRgba(0, 0, 160, 255));
        m_picture = m_dir.filePath(QStringLiteral("sig.png"));
        QVERIFY(image.save(m_picture));

        TemplateLibrary lib;
        lib.open(App + QStringLiteral("/模板库/建筑工程.GMB"));
        // The rows are collected first and searched afterwards, so unpackTemplate is not called
        // from inside the reading callback.
        QList<TemplateRow> rows;
        lib.readRows([&](TemplateRow &t) { rows << t; });
        for (const TemplateRow &t : rows)
            if (t.sid == QLatin1String("1") && t.typeId == QLatin1String("JYP")) {
                // The first matching row wins, and the break keeps a later match from being
                // unpacked over the same lot.doc.
                m_lotForm = m_dir.filePath(QStringLiteral("lot.doc"));
                QVERIFY(lib.unpackTemplate(t.id.toLongLong(), m_lotForm));
                break;
            }
        // If no row matched, the path is still empty. Failing here makes Qt Test skip the other
        // tests, which could not build their records without the form.
        QVERIFY(!m_lotForm.isEmpty());
    }
    CF_TEST_GUARD

    void commandLineRefused_data()
    {
        // An argument that is just P stands for the project, and is replaced by a real path in the
        // test, since each row gets a project of its own.
        QTest::addColumn<QStringList>("args");
        QTest::newRow("password as an option") << QStringList {QStringLiteral("signer"), QStringLiteral("remove"), QStringLiteral("P"),
                                                               QStringLiteral("--name"), QStringLiteral("王工"),
                                                               QStringLiteral("--password"), QStringLiteral("secret")};
        QTest::newRow("no name") << QStringList {QStringLiteral("signer"), QStringLiteral("remove"), QStringLiteral("P")};
        QTest::newRow("unknown verb") << QStringList {QStringLiteral("signer"), QStringLiteral("rename"), QStringLiteral("P"),
                                                      QStringLiteral("--name"), QStringLiteral("王工")};
        QTest::newRow("sign without signer") << QStringList {QStringLiteral("sign"), QStringLiteral("P")};
        QTest::newRow("unsign without node") << QStringList {QStringLiteral("unsign"), QStringLiteral("P"),
                                                             QStringLiteral("--signer"), QStringLiteral("王工")};
        QTest::newRow("fd not a number") << QStringList {QStringLiteral("sign"), QStringLiteral("P"), QStringLiteral("--signer"),
                                                         QStringLiteral("王工"), QStringLiteral("--password-fd"), QStringLiteral("x")};
    }
    void commandLineRefused()
    CF_TRY {
        QFETCH(QStringList, args);
        const QString project = makeProject();
        // Whole arguments are compared, so a P inside a longer argument would be left alone.
        for (QString &a : args)
            if (a == QLatin1String("P"))
                a = project;
        const Run r = cli(args);
        // Code 2 is a mistake in the command line. The fresh project has no signer at all, so a
        // command that got past its arguments would fail in another way; the failures while
        // carrying out a command are expected as 1 elsewhere in this class.
        QCOMPARE(r.code, 2);
        QVERIFY(!r.err.isEmpty());
    }
    CF_TEST_GUARD

    // A new signer's password is given twice, on a terminal and from a descriptor alike.
    void passwordFromTheTerminal_data()
    {
        QTest::addColumn<bool>("terminal");
        QTest::addColumn<QByteArray>("typed");
        QTest::addColumn<bool>("added");
        // Makes six rows, three inputs for each of the two ways. addRow builds the row name with
        // printf-style formatting, which keeps the names distinct.
        for (const bool terminal : {true, false}) {
            const char *how = terminal ? "terminal" : "descriptor";
            QTest::addRow("%s, the same twice", how) << terminal << QByteArray("sun-secret\nsun-secret\n") << true;
            // The two lines differ only in the case of the last letter, so the comparison has to
            // be exact.
            QTest::addRow("%s, two different", how) << terminal << QByteArray("sun-secret\nsun-secreT\n") << false;
            QTest::addRow("%s, once", how) << terminal << QByteArray("sun-secret\n") << false;
        }
    }
    void passwordFromTheTerminal()
    CF_TRY {
        QFETCH(bool, terminal);
        QFETCH(QByteArray, typed);
        QFETCH(bool, added);
        const QString project = makeProject();
        // script hands its command to a shell, so paths are put in single quotes to keep blanks
        // and special characters whole. This holds for paths that contain no single quote
        // themselves.
        auto quoted = [](const QString &s) { return QLatin1Char('\'') + s + QLatin1Char('\''); };
        // No --password-fd here, unlike in the descriptor run, so the tool has to ask on its
        // terminal.
        const QString command = QStringList {quoted(App + QStringLiteral("/chengfeng-cli")), QStringLiteral("signer"),
                                             QStringLiteral("add"), quoted(project), QStringLiteral("--name"), QStringLiteral("孙工"),
                                             QStringLiteral("--role"), QStringLiteral("专业工长"), QStringLiteral("--picture"),
                                             quoted(m_picture)}
                                    .join(QLatin1Char(' '));
        // script gives the tool a terminal of its own, fed from our input.
        const Run r = terminal ? cli0(QStringLiteral("script"), {QStringLiteral("-qec"), command, QStringLiteral("/dev/null")}, typed)
                               : cli({QStringLiteral("signer"), QStringLiteral("add"), project, QStringLiteral("--name"),
                                      QStringLiteral("孙工"), QStringLiteral("--role"), QStringLiteral("专业工长"),
                                      QStringLiteral("--picture"), m_picture, QStringLiteral("--password-fd"), QStringLiteral("0")},
                                     typed);
        // For the terminal run this code is the tool's own, because the -e option of script passes
        // on the exit code of the command it ran.
        QCOMPARE(r.code == 0, added);
        // The exact code and message are checked for the descriptor only. On a terminal it is
        // enough that the run fails and, below, that no signer was stored.
        if (!terminal && !added) {
            QCOMPARE(r.code, 1);
            QVERIFY2(r.err.contains(QStringLiteral("两次输入的密码不一样")), qPrintable(r.err));
        }
        // Looks at the stored result and not only the exit code: a refused password must leave no
        // signer behind.
        QCOMPARE(cli({QStringLiteral("signers"), project}).out.startsWith(QStringLiteral("孙工\t")), added);
        // Removing the signer with the typed password shows that this is what was stored, without
        // a prompt or a line end mixed in. One line is enough here, as only a new password is
        // asked for twice.
        if (added) {
            const QStringList remove {QStringLiteral("signer"), QStringLiteral("remove"), project, QStringLiteral("--name"),
                                      QStringLiteral("孙工"), QStringLiteral("--password-fd"), QStringLiteral("0")};
            QCOMPARE(cli(remove, "sun-secret\n").code, 0);
        }
    }
    CF_TEST_GUARD

    void signersAddedAndRemovedWithTheirPassword()
    CF_TRY {
        const QString project = makeProject();
        QCOMPARE(addSigner(project, QStringLiteral("王工"), QStringLiteral("专业监理工程师"), "wang-secret").code, 0);
        // The same name again, with another role and another password. A name is taken once per
        // project, whatever else differs.
        const Run again = addSigner(project, QStringLiteral("王工"), QStringLiteral("专业工长"), "other-secret");
        QCOMPARE(again.code, 1);
        QVERIFY(again.err.contains(QStringLiteral("王工")));
        Run list = cli({QStringLiteral("signers"), project});
        QCOMPARE(list.code, 0);
        // The role is still the one from the first call, so the refused second call changed
        // nothing.
        QCOMPARE(lines(list.out), QStringList {QStringLiteral("王工\t专业监理工程师\t某单位")});

        const QStringList remove {QStringLiteral("signer"), QStringLiteral("remove"), project, QStringLiteral("--name"),
                                  QStringLiteral("王工"), QStringLiteral("--password-fd"), QStringLiteral("0")};
        const Run wrong = cli(remove, "wang-secreT\n");
        QCOMPARE(wrong.code, 1);
        QVERIFY(wrong.err.contains(QStringLiteral("密码不对")));
        // The signer is still listed after the wrong password.
        QCOMPARE(lines(cli({QStringLiteral("signers"), project}).out).size(), 1);
        QCOMPARE(cli(remove, "wang-secret\n").code, 0);
        // With the last signer gone the list is empty text and no message.
        QCOMPARE(cli({QStringLiteral("signers"), project}).out, QString());
    }
    CF_TEST_GUARD

    void signCheckAndTakeBack()
    CF_TRY {
        const QString project = makeProject();
        QCOMPARE(addSigner(project, QStringLiteral("王工"), QStringLiteral("专业监理工程师"), "wang-secret").code, 0);
        // Columns are record ID, record name, role and the person the project names for that role.
        // The order follows the IDs, so mid(n) below drops the first n records.
        const QStringList all {QStringLiteral("3\t一层3\t专业监理工程师\t王五"), QStringLiteral("4\t一层4\t专业监理工程师\t王五"),
                               QStringLiteral("5\t一层5\t专业监理工程师\t王五")};
        QCOMPARE(blanks(project, QStringLiteral("专业监理工程师")), all);
        // A role no one knows is a mistake, never a clean check.
        const Run unknown = cli({QStringLiteral("unsigned"), project, QStringLiteral("--role"), QStringLiteral("专业监理")});
        // The role asked for is a shortened form of a real one. The error has to contain the full
        // 专业监理工程师, so the user can see what to type.
        QCOMPARE(unknown.code, 2);
        QVERIFY2(unknown.err.contains(QStringLiteral("专业监理工程师")), qPrintable(unknown.err));

        // --node is repeated to sign two records in one run, with the password given once.
        const QStringList sign {QStringLiteral("sign"), project, QStringLiteral("--signer"), QStringLiteral("王工"),
                                QStringLiteral("--node"), QStringLiteral("3"), QStringLiteral("--node"), QStringLiteral("4"),
                                QStringLiteral("--password-fd"), QStringLiteral("0")};
        const Run wrong = cli(sign, "not-his\n");
        QCOMPARE(wrong.code, 1);
        QCOMPARE(wrong.out, QString());
        // All three places are still blank: the wrong password signed neither of the two records.
        QCOMPARE(blanks(project, QStringLiteral("专业监理工程师")), all);

        const Run signedRun = cli(sign, "wang-secret\n");
        QCOMPARE(signedRun.code, 0);
        QCOMPARE(lines(signedRun.out), (QStringList {QStringLiteral("3\tsigned\t专业监理工程师"), QStringLiteral("4\tsigned\t专业监理工程师")}));
        // Records 3 and 4 are signed, so mid(2) leaves only record 5.
        QCOMPARE(blanks(project, QStringLiteral("专业监理工程师")), all.mid(2));
        // The other roles of the form are still to sign.
        QCOMPARE(blanks(project, QStringLiteral("专业工长")).size(), 3);
        // Signed places are locked.
        const Run again = cli(sign, "wang-secret\n");
        // A second signing answers per record with the role and the name of the signer who holds
        // the place, and does not sign it again.
        QCOMPARE(lines(again.out), (QStringList {QStringLiteral("3\tlocked\t专业监理工程师：王工"), QStringLiteral("4\tlocked\t专业监理工程师：王工")}));

        // Names record 4 only, so record 3 has to stay signed to the end of the test.
        const QStringList unsign {QStringLiteral("unsign"), project, QStringLiteral("--signer"), QStringLiteral("王工"),
                                  QStringLiteral("--node"), QStringLiteral("4"), QStringLiteral("--password-fd"), QStringLiteral("0")};
        QCOMPARE(cli(unsign, "wang-secreT\n").code, 1);
        // A place the signer never signed: said, and a failure.
        QStringList never = unsign;
        // indexOf finds the element that equals 4 as a whole, which is the value after --node.
        // Record 5 was left unsigned above, so it suits this case.
        never[never.indexOf(QStringLiteral("4"))] = QStringLiteral("5");
        const Run notSigned = cli(never, "wang-secret\n");
        QCOMPARE(notSigned.code, 1);
        QVERIFY2(notSigned.err.contains(QStringLiteral("没有在资料 5 上签名")), qPrintable(notSigned.err));
        const Run back = cli(unsign, "wang-secret\n");
        QCOMPARE(back.code, 0);
        // This also shows that the two failed attempts above left the signature in place, since it
        // could still be taken back here.
        QCOMPARE(lines(back.out), QStringList {QStringLiteral("4\tunsigned\t专业监理工程师")});
        // mid(1) is records 4 and 5: record 4 is blank again, and record 3 is still signed.
        QCOMPARE(blanks(project, QStringLiteral("专业监理工程师")), all.mid(1));
    }
    CF_TEST_GUARD

    // A signed record is not replaced whole: put and a restored version would
    // drop the signed pictures (or bring back others) while its rows stay.
    void signedRecordNotReplacedWhole_data()
    {
        QTest::addColumn<QString>("how");
        QTest::addColumn<QString>("node");
        QTest::addColumn<int>("code");
        // Record 3 is signed in the test and record 4 is not. The same two commands must succeed
        // on record 4, which ties the refusal to the signature and not to the command itself.
        QTest::newRow("put, signed") << QStringLiteral("put") << QStringLiteral("3") << 1;
        QTest::newRow("restore, signed") << QStringLiteral("restore") << QStringLiteral("3") << 1;
        QTest::newRow("put, unsigned") << QStringLiteral("put") << QStringLiteral("4") << 0;
        QTest::newRow("restore, unsigned") << QStringLiteral("restore") << QStringLiteral("4") << 0;
    }
    void signedRecordNotReplacedWhole()
    CF_TRY {
        QFETCH(QString, how);
        QFETCH(QString, node);
        QFETCH(int, code);
        const QString project = makeProject();
        QCOMPARE(addSigner(project, QStringLiteral("王工"), QStringLiteral("专业监理工程师"), "wang-secret").code, 0);
        // Both records get a version to restore: 4 by a put of the form, 3 by its signing.
        QCOMPARE(cli({QStringLiteral("put"), project, QStringLiteral("4"), m_lotForm}).code, 0);
        QCOMPARE(cli({QStringLiteral("sign"), project, QStringLiteral("--signer"), QStringLiteral("王工"), QStringLiteral("--node"),
                      QStringLiteral("3"), QStringLiteral("--password-fd"), QStringLiteral("0")},
                     "wang-secret\n").code, 0);
        // Opens the project anew on each call, so it sees what the last process wrote, and closes
        // it again before the next process starts.
        const auto bytes = [&] {
            ProjectFile pf;
            pf.open(project);
            return pf.documentBytes(node.toLongLong());
        };
        // Read after the signing, so these bytes are the signed record that has to survive.
        const QByteArray before = bytes();
        Run r;
        if (how == QLatin1String("put")) {
            r = cli({QStringLiteral("put"), project, node, m_lotForm});
        } else {
            const Run list = cli({QStringLiteral("history"), project, node});
            QCOMPARE(list.code, 0);
            // first() below needs at least one line, so an empty history has to stop the test
            // here.
            QVERIFY2(!lines(list.out).isEmpty(), qPrintable(list.err));
            // The version is the first tab-separated field of the first line listed.
            const QString version = lines(list.out).first().section(QLatin1Char('\t'), 0, 0);
            r = cli({QStringLiteral("history"), project, node, QStringLiteral("--restore"), version});
        }
        QCOMPARE(r.code, code);
        // Rows that are allowed end here. The checks below are for a refusal: the reason is given,
        // nothing is printed, and the record is the same byte for byte.
        if (code == 0)
            return;
        QVERIFY2(r.err.contains(QStringLiteral("这份资料已经签名，不能整体替换；请先取消签名。")), qPrintable(r.err));
        QCOMPARE(r.out, QString());
        QCOMPARE(bytes(), before);
    }
    CF_TEST_GUARD

    // export --sign: every PDF written carries a signature pdfsig accepts; a
    // wrong certificate password writes nothing; blank places are named first.
    void exportSigned()
    CF_TRY {
        const QString project = makeProject();
        QCOMPARE(addSigner(project, QStringLiteral("王工"), QStringLiteral("专业监理工程师"), "wang-secret").code, 0);
        const QString key = m_dir.filePath(QStringLiteral("k.pem")), cert = m_dir.filePath(QStringLiteral("c.pem"));
        const QString p12 = m_dir.filePath(QStringLiteral("t.p12"));
        // Makes a self-signed certificate for the test. -nodes leaves the key without a password,
        // so neither this step nor the next stops to ask for one.
        QCOMPARE(cli0(QStringLiteral("openssl"),
                      {QStringLiteral("req"), QStringLiteral("-x509"), QStringLiteral("-newkey"), QStringLiteral("rsa:2048"),
                       QStringLiteral("-nodes"), QStringLiteral("-keyout"), key, QStringLiteral("-out"), cert, QStringLiteral("-days"),
                       QStringLiteral("30"), QStringLiteral("-subj"), QStringLiteral("/CN=export-test")},
                      {}).code,
                 0);
        // Packs key and certificate into one PKCS#12 file. The password set here is the one the
        // later runs have to send on standard input.
        QCOMPARE(cli0(QStringLiteral("openssl"),
                      {QStringLiteral("pkcs12"), QStringLiteral("-export"), QStringLiteral("-in"), cert, QStringLiteral("-inkey"), key,
                       QStringLiteral("-out"), p12, QStringLiteral("-passout"), QStringLiteral("pass:cert-secret")},
                      {}).code,
                 0);
        const QString merged = m_dir.filePath(QStringLiteral("merged.pdf")), each = m_dir.filePath(QStringLiteral("each"));
        // Options shared by export and volumes. Descriptor 0 is the standard input that cli()
        // fills.
        const QStringList sign {QStringLiteral("--sign"), p12, QStringLiteral("--cert-password-fd"), QStringLiteral("0")};

        const Run wrong = cli(QStringList {QStringLiteral("export"), project, merged} + sign, "cert-secreT\n");
        QCOMPARE(wrong.code, 1);
        // No file may be left by the failed run, which also means the merged PDF checked later
        // comes from the run that succeeded.
        QVERIFY(!QFile::exists(merged));

        const Run one = cli(QStringList {QStringLiteral("export"), project, merged} + sign, "cert-secret\n");
        QCOMPARE(one.code, 0);
        // The signer exists but has signed no record, so the places are blank. They are reported
        // on standard error with the same columns as unsigned, and the export still succeeds.
        QVERIFY2(one.err.contains(QStringLiteral("3\t一层3\t专业监理工程师\t王五")), qPrintable(one.err));
        const Run printed = cli({QStringLiteral("print"), project, QStringLiteral("--node"), QStringLiteral("4"), QStringLiteral("--file"),
                                 m_dir.filePath(QStringLiteral("printed"))});
        QCOMPARE(printed.code, 0);
        QVERIFY2(printed.err.contains(QStringLiteral("4\t一层4\t专业监理工程师\t王五")), qPrintable(printed.err));
        // Only record 4 is printed, so the blank places of record 3 must not be mentioned.
        QVERIFY2(!printed.err.contains(QStringLiteral("一层3")), qPrintable(printed.err));
        const Run several = cli(QStringList {QStringLiteral("export"), project, QStringLiteral("--each"), each} + sign, "cert-secret\n");
        QCOMPARE(several.code, 0);
        // Archive volumes are signed each, after their page numbers are stamped.
        const QString volumes = m_dir.filePath(QStringLiteral("volumes"));
        const Run wrongVolumes = cli(QStringList {QStringLiteral("volumes"), project, volumes} + sign, "cert-secreT\n");
        QCOMPARE(wrongVolumes.code, 1);
        // Not even the output folder may exist after a wrong certificate password.
        QVERIFY(!QFileInfo::exists(volumes));
        const Run bound = cli(QStringList {QStringLiteral("volumes"), project, volumes} + sign, "cert-secret\n");
        QVERIFY2(bound.code == 0, qPrintable(bound.err));
        // Searches subfolders too, so the test does not depend on how the PDFs are laid out under
        // the output folder.
        auto pdfsIn = [](const QString &folder) {
            QStringList found;
            QDirIterator it(folder, {QStringLiteral("*.pdf")}, QDir::Files, QDirIterator::Subdirectories);
            while (it.hasNext())
                found << it.next();
            return found;
        };
        QStringList pdfs = QStringList {merged} + pdfsIn(each);
        // One merged PDF and one for each of the three records, 1 + 3 = 4.
        QCOMPARE(pdfs.size(), 4);
        const QStringList volumeFiles = pdfsIn(volumes);
        // The number of volumes is left open, but without this check an empty folder would pass
        // the loop below.
        QVERIFY(!volumeFiles.isEmpty());
        pdfs += volumeFiles;
        // Both phrases are needed. The first says the signature matches the bytes it covers, the
        // second that it covers the whole file, so nothing was appended after signing. The exit
        // code is not looked at, and the certificate is self-signed, so the test says nothing
        // about trust in the issuer.
        for (const QString &pdf : pdfs) {
            const Run check = cli0(QStringLiteral("pdfsig"), {pdf}, {});
            QVERIFY2(check.out.contains(QStringLiteral("Signature is Valid.")) && check.out.contains(QStringLiteral("Total document signed")),
                     qPrintable(pdf + QLatin1Char('\n') + check.out));
        }
    }
    CF_TEST_GUARD
};

QTEST_MAIN(TestCliSign)
#include "tst_cli_sign.moc"
