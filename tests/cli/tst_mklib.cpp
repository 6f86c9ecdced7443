// chengfeng-cli mklib, codes and mkseed: libraries and seed files built from text sources.
#include "CliRunner.h"
#include "TestGuard.h"
#include "Fixtures.h"

#include "base/Error.h"
#include "data/LibraryBuilder.h"
#include "data/ProjectFile.h"
#include "data/TemplateLibrary.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

using namespace cf;

namespace {

void writeFile(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

QByteArray readFile(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// A small but complete source: numbered and unnumbered entries, nested folders,
// every document kind, a manifest that names some of the documents.
void makeSource(const QString &root)
{
    writeFile(root + "/F_Fb.csv", "# divisions\n01,地基与基础\n02,主体结构\n");
    writeFile(root + "/F_ZFb.csv", "0105,土方\n0201,混凝土结构\n");
    writeFile(root + "/F_FX.csv", "010501,土方开挖\n010502,土方回填\n\n020101,\"模板, 支架\"\n");
    writeFile(root + "/templates.csv",
              "01_地基与基础/01_土方/2_土方开挖.doc,JYP,010501\n"
              "01_地基与基础/01_土方/10_土方回填.doc,JYP,010502\n"
              "\"02_主体结构/模板.odt\",T2,020101\n");
    writeFile(root + "/01_地基与基础/01_土方/2_土方开挖.doc", QByteArray("doc one\0\1\2", 10).repeated(300));
    writeFile(root + "/01_地基与基础/01_土方/10_土方回填.doc", "doc two");
    writeFile(root + "/01_地基与基础/说明.txt", "not a template");
    writeFile(root + "/02_主体结构/模板.odt", "odt bytes");
    writeFile(root + "/02_主体结构/b附录.docx", "docx bytes");
    writeFile(root + "/00_常用表格/技术交底记录.doc", "common form");
    QDir().mkpath(root + "/03_空文件夹");
}

using Run = test::CliRun;

Run cli(const QString &home, const QStringList &args)
{
    return test::runCli(home, args);
}

} // namespace

class TestMklib : public QObject
{
    Q_OBJECT

private slots:
    void buildsTheTreeInOrderWithCodesAndDocuments()
    CF_TRY {
        QTemporaryDir dir;
        const QString src = dir.filePath(QStringLiteral("src"));
        makeSource(src);
        const QString out = dir.filePath(QStringLiteral("建筑工程.GMB"));
        const Run r = cli(dir.path(), {QStringLiteral("mklib"), src, out});
        QVERIFY2(r.code == 0, qPrintable(r.err));
        QCOMPARE(r.out, QString());

        TemplateLibrary lib;
        lib.open(out);
        QStringList rows;
        lib.readRows([&](TemplateRow &t) {
            rows << QStringList {t.id, t.parentId, t.sid, t.typeId, t.code, t.name}.join(QLatin1Char('|'));
        });
        // Numbered entries by number (2 before 10), then unnumbered by name; parents first.
        const QStringList expected {
            "1|0|0|||常用表格",
            "2|1|1|||技术交底记录",
            "3|0|0|||地基与基础",
            "4|3|0|||土方",
            "5|4|1|JYP|010501|土方开挖",
            "6|4|1|JYP|010502|土方回填",
            "7|0|0|||主体结构",
            "8|7|1|||b附录",
            "9|7|1|T2|020101|模板",
            "10|0|0|||空文件夹",
        };
        QCOMPARE(rows, expected);

        // Every document inflates to the very bytes of its source file.
        const QList<QPair<int, QString>> docs {{2, "00_常用表格/技术交底记录.doc"},
                                               {5, "01_地基与基础/01_土方/2_土方开挖.doc"},
                                               {6, "01_地基与基础/01_土方/10_土方回填.doc"},
                                               {8, "02_主体结构/b附录.docx"},
                                               {9, "02_主体结构/模板.odt"}};
        QTemporaryDir unpackDir;
        for (const auto &[id, file] : docs) {
            const QString unpacked = unpackDir.filePath(QString::number(id));
            QVERIFY(lib.unpackTemplate(id, unpacked));
            QCOMPARE(readFile(unpacked), readFile(src + QLatin1Char('/') + file));
        }
        QVERIFY(lib.templateStream(1).isEmpty());
        lib.close();

        const Run codes = cli(dir.path(), {QStringLiteral("codes"), out});
        QVERIFY2(codes.code == 0, qPrintable(codes.err));
        QCOMPARE(codes.out, QStringLiteral("F_Fb\t01\t地基与基础\nF_Fb\t02\t主体结构\n"
                                           "F_ZFb\t0105\t土方\nF_ZFb\t0201\t混凝土结构\n"
                                           "F_FX\t010501\t土方开挖\nF_FX\t010502\t土方回填\nF_FX\t020101\t模板, 支架\n"));
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList {QStringLiteral("建筑工程.GMB")});
    }
    CF_TEST_GUARD

    // A folder from someone else must not embed the builder's own files.
    void linksAreNotFollowed()
    CF_TRY {
        QTemporaryDir dir;
        const QString src = dir.filePath(QStringLiteral("src"));
        makeSource(src);
        const QString outside = dir.filePath(QStringLiteral("private"));
        writeFile(outside + "/secret.doc", "the builder's own file");
        QVERIFY(QFile::link(outside + "/secret.doc", src + "/00_常用表格/看一眼.doc"));
        QVERIFY(QFile::link(outside, src + "/04_外部"));
        const QString out = dir.filePath(QStringLiteral("链接.GMB"));
        const Run r = cli(dir.path(), {QStringLiteral("mklib"), src, out});
        QVERIFY2(r.code == 0, qPrintable(r.err));
        QVERIFY2(r.err.contains(QStringLiteral("已跳过符号链接：") + src + "/00_常用表格/看一眼.doc"), qPrintable(r.err));
        QVERIFY2(r.err.contains(QStringLiteral("已跳过符号链接：") + src + "/04_外部"), qPrintable(r.err));

        TemplateLibrary lib;
        lib.open(out);
        QStringList names;
        QList<qint64> documents;
        lib.readRows([&](TemplateRow &t) {
            names << t.name;
            if (t.sid == QLatin1String("1"))
                documents << t.id.toLongLong();
        });
        QVERIFY(!names.contains(QStringLiteral("看一眼")));
        QVERIFY(!names.contains(QStringLiteral("外部")));
        QVERIFY(!names.contains(QStringLiteral("secret")));
        QTemporaryDir unpackDir;
        for (qint64 id : documents) {
            const QString unpacked = unpackDir.filePath(QString::number(id));
            QVERIFY(lib.unpackTemplate(id, unpacked));
            QVERIFY(readFile(unpacked) != "the builder's own file");
        }
    }
    CF_TEST_GUARD

    // Side files of a killed build of the same library go with the next build.
    void sideFilesOfEndedBuildsAreRemoved()
    CF_TRY {
        QTemporaryDir dir;
        const QString src = dir.filePath(QStringLiteral("src"));
        makeSource(src);
        const QString dead = QString::number(test::endedProcessId());
        writeFile(dir.filePath(QStringLiteral(".库.GMB.part-%1").arg(dead)), "half a library");
        writeFile(dir.filePath(QStringLiteral(".库.GMB.part-%1-journal").arg(dead)), "journal");
        const QString out = dir.filePath(QStringLiteral("库.GMB"));
        const Run r = cli(dir.path(), {QStringLiteral("mklib"), src, out});
        QVERIFY2(r.code == 0, qPrintable(r.err));
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList {QStringLiteral("库.GMB")});
    }
    CF_TEST_GUARD

    void malformedSourceIsRefusedWithFileAndLine_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QString>("where");

        QTest::newRow("too many fields") << "F_Fb.csv" << QByteArray("01,地基与基础\n02,主体结构,x\n") << "F_Fb.csv:2:";
        QTest::newRow("division code length") << "F_Fb.csv" << QByteArray("01,地基与基础\n2,主体结构\n") << "F_Fb.csv:2:";
        QTest::newRow("duplicate code") << "F_ZFb.csv" << QByteArray("0105,土方\n#\n0105,土方\n") << "F_ZFb.csv:3:";
        QTest::newRow("sub-division of no division") << "F_ZFb.csv" << QByteArray("0105,土方\n0901,墙体\n") << "F_ZFb.csv:2:";
        QTest::newRow("sub-item of no sub-division") << "F_FX.csv" << QByteArray("010501,土方开挖\n010601,边坡\n") << "F_FX.csv:2:";
        QTest::newRow("sub-item code too short") << "F_FX.csv" << QByteArray("0105,土方开挖\n") << "F_FX.csv:1:";
        QTest::newRow("empty name") << "F_FX.csv" << QByteArray("010501,土方开挖\n010502,  \n") << "F_FX.csv:2:";
        QTest::newRow("open quote") << "F_FX.csv" << QByteArray("010501,\"土方开挖\n") << "F_FX.csv:1:";
        QTest::newRow("not UTF-8") << "F_FX.csv" << QByteArray("010501,土方开挖\n010502,\xcd\xc1\xb7\xbd\n") << "F_FX.csv:2:";
        QTest::newRow("manifest names a missing file")
            << "templates.csv" << QByteArray("01_地基与基础/01_土方/2_土方开挖.doc,JYP,010501\n没有.doc,JYP,010502\n")
            << "templates.csv:2:";
        QTest::newRow("manifest code not in F_FX")
            << "templates.csv" << QByteArray("01_地基与基础/01_土方/2_土方开挖.doc,JYP,019999\n") << "templates.csv:1:";
        QTest::newRow("manifest reserved type")
            << "templates.csv" << QByteArray("\n01_地基与基础/01_土方/2_土方开挖.doc,-2,010501\n") << "templates.csv:2:";
        QTest::newRow("manifest lists a file twice")
            << "templates.csv"
            << QByteArray("02_主体结构/模板.odt,T2,020101\n02_主体结构/模板.odt,T2,020101\n") << "templates.csv:2:";
        QTest::newRow("manifest outside the folder")
            << "templates.csv" << QByteArray("../escape.doc,JYP,010501\n") << "templates.csv:1:";
    }

    void malformedSourceIsRefusedWithFileAndLine()
    {
        QFETCH(QString, file);
        QFETCH(QByteArray, content);
        QFETCH(QString, where);
        QTemporaryDir dir;
        const QString src = dir.filePath(QStringLiteral("src"));
        makeSource(src);
        writeFile(src + QLatin1Char('/') + file, content);
        writeFile(dir.filePath(QStringLiteral("escape.doc")), "outside");
        // A library already in place must survive a failed rebuild untouched.
        const QString out = dir.filePath(QStringLiteral("out.GMB"));
        writeFile(out, "the previous library");

        QString message;
        try {
            LibraryBuilder::buildLibrary(src, out);
        } catch (const Error &e) {
            message = e.message();
        }
        QVERIFY2(message.contains(where), qPrintable(message));
        QCOMPARE(readFile(out), QByteArray("the previous library"));
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden),
                 (QStringList {QStringLiteral("escape.doc"), QStringLiteral("out.GMB")}));

        // The command says the same on stderr and fails.
        const Run r = cli(dir.path(), {QStringLiteral("mklib"), src, out});
        QCOMPARE(r.code, 1);
        QVERIFY2(r.err.contains(where), qPrintable(r.err));
    }

    void missingCodeTableOrEmptyDocumentIsRefused_data()
    {
        QTest::addColumn<QString>("remove");
        QTest::addColumn<QString>("empty");
        QTest::addColumn<QString>("named");
        QTest::newRow("no F_ZFb.csv") << "F_ZFb.csv" << QString() << "F_ZFb.csv";
        QTest::newRow("empty document") << QString() << "02_主体结构/模板.odt" << "模板.odt";
    }

    void missingCodeTableOrEmptyDocumentIsRefused()
    {
        QFETCH(QString, remove);
        QFETCH(QString, empty);
        QFETCH(QString, named);
        QTemporaryDir dir;
        const QString src = dir.filePath(QStringLiteral("src"));
        makeSource(src);
        if (!remove.isEmpty())
            QVERIFY(QFile::remove(src + QLatin1Char('/') + remove));
        if (!empty.isEmpty())
            writeFile(src + QLatin1Char('/') + empty, QByteArray());
        const QString out = dir.filePath(QStringLiteral("out.GMB"));
        QString message;
        try {
            LibraryBuilder::buildLibrary(src, out);
        } catch (const Error &e) {
            message = e.message();
        }
        QVERIFY2(message.contains(named), qPrintable(message));
        QVERIFY(!QFileInfo::exists(out));
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList());
    }

    void seedHoldsTheFieldsAndAnEmptyTree()
    {
        QTemporaryDir dir;
        const QString csv = dir.filePath(QStringLiteral("seed.csv"));
        writeFile(csv, "# Name,Value,IsShow,RefFlag,BookMark\n"
                       "工程名称,,-1,-1,GC工程名称\n"
                       "监理单位,\"某监理, 有限公司\",-1,0,GC监理单位\n"
                       "验收部位,,-1,0,CheckPosition\n"
                       "内部编号,X1,0,0,\n");
        const QString out = dir.filePath(QStringLiteral("StandardFile.GDB"));
        const Run r = cli(dir.path(), {QStringLiteral("mkseed"), csv, out});
        QVERIFY2(r.code == 0, qPrintable(r.err));

        ProjectFile pf;
        pf.open(out);
        QCOMPARE(pf.maxId(), qint64(0));
        QCOMPARE(pf.templateName(), QString());
        QCOMPARE(pf.infoValue(QStringLiteral("监理单位")), QStringLiteral("某监理, 有限公司"));
        Query q(pf.connection());
        q.exec(QStringLiteral("Select ID, Name, IsShow, RefFlag, BookMark from GCInfo"));
        QStringList rows;
        for (; !q.eof(); q.next())
            rows << QStringList {q.textAt(0), q.textAt(1), q.textAt(2), q.textAt(3), q.textAt(4)}.join(QLatin1Char('|'));
        QCOMPARE(rows, (QStringList {"1|工程名称|-1|-1|GC工程名称", "2|监理单位|-1|0|GC监理单位",
                                     "3|验收部位|-1|0|CheckPosition", "4|内部编号|0|0|"}));
        q.exec(QStringLiteral("Select Count(*) from Config Where Variable='ProjectTemplet'"));
        QCOMPARE(q.intAt(0), qint64(1));
    }

    void malformedSeedIsRefused_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QString>("where");
        const QByteArray head = "工程名称,,-1,-1,GC工程名称\n监理单位,,-1,0,GC监理单位\n";
        QTest::newRow("four fields") << head + "施工单位,,-1,0\n" << "seed.csv:3:";
        QTest::newRow("flag not a number") << head + "施工单位,,yes,0,GC施工单位\n" << "seed.csv:3:";
        QTest::newRow("bookmark with a blank") << head + "施工单位,,-1,0,GC 施工单位\n" << "seed.csv:3:";
        QTest::newRow("bookmark starting with a digit") << head + "施工单位,,-1,0,1施工单位\n" << "seed.csv:3:";
        QTest::newRow("field twice") << head + "监理单位,,-1,0,GC监理\n" << "seed.csv:3:";
        QTest::newRow("no 监理单位") << QByteArray("工程名称,,-1,-1,GC工程名称\n") << "监理单位";
    }

    void malformedSeedIsRefused()
    {
        QFETCH(QByteArray, content);
        QFETCH(QString, where);
        QTemporaryDir dir;
        const QString csv = dir.filePath(QStringLiteral("seed.csv"));
        writeFile(csv, content);
        const QString out = dir.filePath(QStringLiteral("seed.GDB"));
        const Run r = cli(dir.path(), {QStringLiteral("mkseed"), csv, out});
        QCOMPARE(r.code, 1);
        QVERIFY2(r.err.contains(where), qPrintable(r.err));
        QVERIFY(!QFileInfo::exists(out));
    }
};

QTEST_GUILESS_MAIN(TestMklib)
#include "tst_mklib.moc"
