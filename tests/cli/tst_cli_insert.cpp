// chengfeng-cli insert, run as a process on a real project file with the real
// office: what goes where, what is stored, and what is refused.
#include "CliRunner.h"
#include "TestGuard.h"
#include "Fixtures.h"
#include "FormReading.h"

#include "base/Gbk.h"
#include "data/ProjectFile.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

using namespace cf;
using test::para;

// Runs the insert command as a separate process on freshly made project files and checks three
// things: the exit code, the printed line and the bytes left in document record 3. The form, the
// text libraries and the pictures are built once in m_dir, which also serves the tool as its
// application folder. Each test then makes its own project, so no insert sees the result of an
// earlier one. Stored records are compared as raw bytes when nothing may change, and read back
// through the office when text or pictures are expected. The data rows pair option lists with the
// paragraphs or the refusal they must give.
class TestCliInsert : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_dir;
    // Raised before use, so the files are p1.GZL, p2.GZL and so on, and no two calls of
    // makeProject share one.
    int m_count = 0;

    using Run = test::CliRun;

    Run cli(const QStringList &args) { return test::runCli(m_dir.path(), args); }
    QString path(const QString &name) const { return m_dir.filePath(name); }

    // root 1 { folder 2 { 3 the form } }.
    QString makeProject()
    {
        const QString project = path(QStringLiteral("p%1.GZL").arg(++m_count));
        test::makeProjectFile(project, test::standardInfo());
        ProjectFile pf;
        pf.open(project);
        // The parent is given twice, as a number to the call and as text in the row; the two must
        // agree. The root has parent 0 and "-1" in the next field, where a document has "2".
        pf.insertNode(1, 0, {QString(), QStringLiteral("0"), QStringLiteral("-1"), {}, {}, QStringLiteral("工程"), {}});
        pf.insertFolder(2, 1, QStringLiteral("1"), QStringLiteral("资料"));
        // Takes its bytes from form.doc, so initTestCase must have written that file first.
        pf.insertDocument(3, 2, {QString(), QStringLiteral("2"), QStringLiteral("2"), {}, {}, QStringLiteral("检验批"), {}},
                          path(QStringLiteral("form.doc")));
        return project;
    }

    // Opens the project anew on each call, so the bytes are those the finished process left in the
    // file.
    QByteArray stored(const QString &project, qint64 id)
    {
        ProjectFile pf;
        pf.open(project);
        return pf.documentBytes(id);
    }

    // Gives record 3 as XML text, for what readStored does not show, such as where a picture hangs
    // in its paragraph.
    QString flatText(const QString &project)
    {
        return test::storedFlatText(stored(project, 3), m_dir.path());
    }

    // Every call overwrites the same stored.doc; that works because the file is read before the
    // method returns.
    test::SavedDocument readStored(const QString &project)
    {
        const QString file = path(QStringLiteral("stored.doc"));
        test::writeFile(file, stored(project, 3));
        return test::readSaved(file);
    }

    // Must stay void, since QVERIFY leaves a function with a bare return. The folder is made first
    // because names such as "twk/TW.txt" carry one.
    void write(const QString &name, const QByteArray &bytes)
    {
        QDir().mkpath(QFileInfo(path(name)).path());
        QVERIFY(test::writeFile(path(name), bytes));
    }

private slots:
    void initTestCase()
    CF_TRY {
        QVERIFY(m_dir.isValid());
        // A failure in initTestCase makes Qt Test skip the test functions, so a machine without a
        // working office reports this one reason instead of a failure per row.
        QVERIFY2(test::office(), qPrintable(test::officeFailure()));
        // Place is an empty bookmark between "检查结果：" and "。", so text put there must land before
        // the full stop. Filled already spans "原有", which shows whether an insert adds to a
        // bookmark's text or replaces it.
        test::makeDocument(path(QStringLiteral("form.doc")),
                           para(QStringLiteral("检验批质量验收记录")) + para(QStringLiteral("检查结果：") + test::collapsedBookmark(QStringLiteral("Place")) + QStringLiteral("。"))
                               + para(QStringLiteral("备注：") + test::bookmark(QStringLiteral("Filled"), QStringLiteral("原有"))));
        // The application folder's libraries, as the windows read them.
        write(QStringLiteral("特殊字符/SpecialSign.ini"), gbk::encode(QStringLiteral("[SpecialSign]\r\nUnitString=㎡;℃;kN\r\n")));
        // The headings give the entry numbers the rows rely on: 地基与基础 is 1, 土方开挖 is 2 and 回填 is 3.
        // The last has two lines of text, for the row that expects a line break.
        write(QStringLiteral("twk/TW.txt"), "# 地基与基础\n## 土方开挖\n开挖前复核标高。\n## 回填\n分层回填。\n压实系数符合设计要求。\n");
        write(QStringLiteral("twk/TWPY.txt"), "# 评语\n符合规范要求。\n");
        write(QStringLiteral("pyk/P_Yanshou.txt"), "# 主控项目\n主控项目全部合格。\n");
        write(QStringLiteral("pyk/P_CYCY.txt"), "# 常用词语\n经检查\n");
        QDir().mkpath(path(QStringLiteral("模板库")));
        // The databases are made by the tool's own mkref from the text folders above. If it fails,
        // its message is shown here rather than as a puzzling refusal in a later insert.
        for (const auto &[source, library] : {std::pair {"twk", "模板库/TWK.GDB"}, std::pair {"pyk", "模板库/PYK.GDB"}}) {
            const Run r = cli({QStringLiteral("mkref"), path(QString::fromUtf8(source)), path(QString::fromUtf8(library))});
            QVERIFY2(r.code == 0, qPrintable(r.err));
        }
        QImage picture(40, 20, QImage::Format_RGB32);
        picture.fill(Qt::red);
        QVERIFY(picture.save(path(QStringLiteral("签名.png"))));
        // Has a picture's name but a text's content, so it can only be refused by looking inside
        // it.
        write(QStringLiteral("不是图片.png"), "只是文字");
    }
    CF_TEST_GUARD

    // Each source inserts its text where the window's commands would: at the
    // start of the record without --at, after a bookmark's text with it.
    void insertStoresTheText_data()
    CF_TRY {
        QTest::addColumn<QStringList>("options");
        QTest::addColumn<QStringList>("paragraphs"); // the record's first three afterwards
        const QString title = QStringLiteral("检验批质量验收记录");
        // %1 marks where the insert lands. Filled with an empty string it gives the untouched
        // paragraph, "检查结果：。".
        const QString place = QStringLiteral("检查结果：%1。");
        const QString filled = QStringLiteral("备注：原有%1");
        // Without --at the text goes before the title, in the same paragraph: "合格检验批质量验收记录".
        QTest::newRow("text at the start") << QStringList {"--text", "合格"}
                                           << QStringList {QStringLiteral("合格") + title, place.arg(QString()), filled.arg(QString())};
        QTest::newRow("text at a bookmark") << QStringList {"--text", "符合要求", "--at", "Place"}
                                            << QStringList {title, place.arg(QStringLiteral("符合要求")), filled.arg(QString())};
        QTest::newRow("after a bookmark's text") << QStringList {"--text", "√", "--at", "Filled"}
                                                 << QStringList {title, place.arg(QString()), filled.arg(QStringLiteral("√"))};
        // The set is written as "㎡;℃;kN" and counted from 1, so 2 is ℃. The next two rows reach
        // the same set by its caption and by its number.
        QTest::newRow("symbol by key") << QStringList {"--symbol", "UnitString:2", "--at", "Place"}
                                       << QStringList {title, place.arg(QStringLiteral("℃")), filled.arg(QString())};
        QTest::newRow("symbol by caption") << QStringList {"--symbol", "单位符号:3", "--at", "Place"}
                                           << QStringList {title, place.arg(QStringLiteral("kN")), filled.arg(QString())};
        QTest::newRow("symbol by number") << QStringList {"--symbol", "1:1", "--at", "Place"}
                                          << QStringList {title, place.arg(QStringLiteral("㎡")), filled.arg(QString())};
        // A bare number means the first phrase page, here P_Yanshou; the next row names its page
        // before the colon.
        QTest::newRow("phrase of the first page") << QStringList {"--phrase", "1", "--at", "Place"}
                                                  << QStringList {title, place.arg(QStringLiteral("主控项目全部合格。")), filled.arg(QString())};
        QTest::newRow("phrase of a page by name") << QStringList {"--phrase", "P_CYCY:1", "--at", "Place"}
                                                  << QStringList {title, place.arg(QStringLiteral("经检查")), filled.arg(QString())};
        // A bare number means the first mode, so "2" is the clause 土方开挖. In "2:1" the part before
        // the colon is the mode, and entry 1 then comes from the comments in TWPY.txt.
        QTest::newRow("clause") << QStringList {"--clause", "2", "--at", "Place"}
                                << QStringList {title, place.arg(QStringLiteral("开挖前复核标高。")), filled.arg(QString())};
        QTest::newRow("clause comment") << QStringList {"--clause", "2:1", "--at", "Place"}
                                        << QStringList {title, place.arg(QStringLiteral("符合规范要求。")), filled.arg(QString())};
        // A text of two lines keeps them, with a line break in the paragraph.
        QTest::newRow("clause of two lines") << QStringList {"--clause", "1:3", "--at", "Place"}
                                             << QStringList {title, place.arg(QStringLiteral("分层回填。\n压实系数符合设计要求。")),
                                                             filled.arg(QString())};
    }
    CF_TEST_GUARD
    void insertStoresTheText()
    CF_TRY {
        QFETCH(QStringList, options);
        QFETCH(QStringList, paragraphs);
        const QString project = makeProject();
        const Run r = cli(QStringList {QStringLiteral("insert"), project, QStringLiteral("3")} + options);
        QVERIFY2(r.code == 0, qPrintable(r.err));
        QCOMPARE(r.out, QStringLiteral("3\tstored\n"));
        // The record must still start with the same eight bytes as the form it came from; a
        // document saved back in another format would begin differently.
        QVERIFY(test::readFile(path(QStringLiteral("form.doc"))).left(8) == stored(project, 3).left(8));
        const test::SavedDocument doc = readStored(project);
        QVERIFY(doc.ok);
        // Compares just as many paragraphs as the row lists, so whatever follows the third is left
        // out.
        QCOMPARE(doc.paragraphs.mid(0, paragraphs.size()), paragraphs);
        // The bookmarks are still there for the next fill.
        QVERIFY(doc.bookmarks.contains(QStringLiteral("Place")));
        // Looks at the first two characters alone, so it holds whether or not the new text has
        // become part of the bookmark.
        QCOMPARE(doc.bookmarks.value(QStringLiteral("Filled")).left(2), QStringLiteral("原有"));
    }
    CF_TEST_GUARD

    // A picture goes in as the cut-out of 捕捉图片 does: in the line, at the bookmark.
    void insertStoresAPicture()
    CF_TRY {
        const QString project = makeProject();
        const Run r = cli({QStringLiteral("insert"), project, QStringLiteral("3"), QStringLiteral("--picture"),
                           path(QStringLiteral("签名.png")), QStringLiteral("--at"), QStringLiteral("Place")});
        QVERIFY2(r.code == 0, qPrintable(r.err));
        QCOMPARE(r.out, QStringLiteral("3\tstored\n"));
        const QString xml = flatText(project);
        // The group (?:(?!</text:p>).)* moves on one character at a time and stops at a
        // paragraph's end. The frame and its image must therefore be in the same paragraph as
        // "检查结果：", not merely somewhere after it.
        static const QRegularExpression placed(
            QStringLiteral("<text:p[^>]*>检查结果：(?:(?!</text:p>).)*<draw:frame(?:(?!</text:p>).)*<draw:image"),
            QRegularExpression::DotMatchesEverythingOption);
        QVERIFY2(placed.match(xml).hasMatch(), qPrintable(xml.right(3000)));
        // One image in all: the picture was neither inserted twice nor left in a second place.
        QCOMPARE(xml.count(QStringLiteral("<draw:image")), 1);
    }
    CF_TEST_GUARD

    // Nothing to insert changes nothing, and nothing is stored.
    void anEmptyTextIsNotStored()
    CF_TRY {
        const QString project = makeProject();
        const QByteArray before = stored(project, 3);
        // The option is there but its value is empty. That counts as success with "unchanged",
        // unlike leaving out every source, which is refused with code 2.
        const Run r = cli({QStringLiteral("insert"), project, QStringLiteral("3"), QStringLiteral("--text"), QString()});
        QVERIFY2(r.code == 0, qPrintable(r.err));
        QCOMPARE(r.out, QStringLiteral("3\tunchanged\n"));
        QCOMPARE(stored(project, 3), before);
    }
    CF_TEST_GUARD

    // Refused with the reason, the record left as it was.
    void refusals_data()
    CF_TRY {
        QTest::addColumn<QStringList>("args"); // after the project
        // Code 2 goes with a command line that cannot be carried out as written, such as two
        // sources, no number, or a page or mode that does not exist. Code 1 goes with things
        // looked up and not found or not usable.
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("message");
        QTest::newRow("no bookmark of that name") << QStringList {"3", "--text", "x", "--at", "没有"} << 1 << QStringLiteral("没有");
        QTest::newRow("a folder") << QStringList {"2", "--text", "x"} << 1 << QStringLiteral("不是文档");
        QTest::newRow("no such node") << QStringList {"9", "--text", "x"} << 1 << QStringLiteral("没有 ID 为 9");
        QTest::newRow("nothing to insert") << QStringList {"3"} << 2 << QStringLiteral("--text");
        QTest::newRow("two things to insert") << QStringList {"3", "--text", "x", "--symbol", "UnitString:1"} << 2
                                              << QStringLiteral("只能");
        // The set holds three symbols, so 4 is the first number past its end.
        QTest::newRow("symbol past the set") << QStringList {"3", "--symbol", "UnitString:4"} << 1 << QStringLiteral("UnitString");
        QTest::newRow("symbol without a number") << QStringList {"3", "--symbol", "UnitString"} << 2 << QStringLiteral("SET:N");
        QTest::newRow("no such symbol set") << QStringList {"3", "--symbol", "没有:1"} << 1 << QStringLiteral("没有这组符号");
        QTest::newRow("no such phrase") << QStringList {"3", "--phrase", "0:99"} << 1 << QStringLiteral("99");
        QTest::newRow("no such phrase page") << QStringList {"3", "--phrase", "7:1"} << 2 << QStringLiteral("页");
        QTest::newRow("no such clause") << QStringList {"3", "--clause", "1:99"} << 1 << QStringLiteral("99");
        QTest::newRow("no such clause mode") << QStringList {"3", "--clause", "3:1"} << 2 << QStringLiteral("模式");
        // @H is replaced by the test's folder when the row runs.
        QTest::newRow("picture not there") << QStringList {"3", "--picture", "@H/没有.png"} << 1 << QStringLiteral("没有.png");
        QTest::newRow("not a picture") << QStringList {"3", "--picture", "@H/不是图片.png"} << 1 << QStringLiteral("图片");
    }
    CF_TEST_GUARD
    void refusals()
    CF_TRY {
        QFETCH(QStringList, args);
        QFETCH(int, code);
        QFETCH(QString, message);
        for (QString &a : args)
            a.replace(QStringLiteral("@H"), m_dir.path());
        const QString project = makeProject();
        const QByteArray before = stored(project, 3);
        const Run r = cli(QStringList {QStringLiteral("insert"), project} + args);
        QVERIFY2(r.code == code, qPrintable(QStringLiteral("%1: %2").arg(r.code).arg(r.err)));
        QVERIFY2(r.err.contains(message), qPrintable(r.err));
        QVERIFY(r.out.isEmpty());
        // Comparing whole records also catches a document that was saved again without any visible
        // change.
        QCOMPARE(stored(project, 3), before);
    }
    CF_TEST_GUARD
};

// No window system is needed, since QImage can be filled and saved without a GUI application.
QTEST_GUILESS_MAIN(TestCliInsert)
#include "tst_cli_insert.moc"
