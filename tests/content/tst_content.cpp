// The sample application folder the build lays out beside the executables: every
// file the program reads is there, in the encoding it reads, and every form opens
// in the office with the bookmarks and tables the program fills.
#include "base/Gbk.h"
#include "base/IniFile.h"
#include "data/Database.h"
#include "data/Passwords.h"
#include "data/ProjectFile.h"
#include "data/TemplateLibrary.h"
#include "document/BookmarkNames.h"
#include "document/SignaturePlaces.h"

#include <QDir>
#include <QFile>
#include <QHash>
#include <QProcess>
#include <QRegularExpression>
#include <QSet>
#include <QStringDecoder>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>
#include <QXmlStreamReader>

using namespace cf;

namespace {

// CF_APP_DIR comes from the build and has to be a string literal, because QStringLiteral works on
// literals only. It carries no trailing slash of its own making; appFile puts one between it and
// the relative path.
const QString App = QStringLiteral(CF_APP_DIR);
// Bare names, without folder or extension. initTestCase adds "模板库/" in front and ".doc" behind to
// find the file, and files the results under "模板库/" plus the name, which is the key the form tests
// compare with.
const QStringList FixedForms {QStringLiteral("报验表"), QStringLiteral("分部工程验收记录"),
                              QStringLiteral("子分部工程验收记录"), QStringLiteral("分项工程质量验收表")};

// Forms that really take more than one A4 page; every other form fits on one.
const QHash<QString, int> MultiPageForms {{QStringLiteral("常用表格/单位工程质量控制资料核查记录"), 2}};

QString appFile(const QString &relative)
{
    return App + QLatin1Char('/') + relative;
}

// Pages of a PDF the office wrote: one page object each.
int pdfPages(const QString &path)
{
    // The lookahead keeps the page tree out of the count: "/Type /Page" matches, "/Type /Pages"
    // does not. The page dictionaries have to stand uncompressed in the file to be seen. Latin-1
    // turns each byte into one character, so binary streams pass through without decoding errors.
    static const QRegularExpression page(QStringLiteral("/Type\\s*/Page(?!s)"));
    QFile f(path);
    // -1 can never equal an expected page count, so a PDF that was not written fails its own form
    // in formsRenderOnTheirPages instead of passing for an empty one.
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    return int(QString::fromLatin1(f.readAll()).count(page));
}

// Converts every file of a folder in one headless office run.
bool convertAll(const QString &folder, const QString &format, const QString &out, const QString &profile)
{
    // A profile folder of its own keeps the run apart from an office the user has open, which
    // would otherwise take over the request or hold the profile's lock. The option expects a URL,
    // hence the encoded file address.
    QStringList args {QStringLiteral("-env:UserInstallation=") + QUrl::fromLocalFile(profile).toString(QUrl::FullyEncoded),
                      QStringLiteral("--headless"), QStringLiteral("--norestore"), QStringLiteral("--convert-to"), format,
                      QStringLiteral("--outdir"), out};
    // The office names each result after the base name of its source, with the new extension, in
    // the output folder. Two sources with the same base name would overwrite each other, so the
    // caller has to give unique ones.
    for (const QString &f : QDir(folder).entryList(QDir::Files))
        args << QDir(folder).filePath(f);
    QProcess office;
    office.setProcessChannelMode(QProcess::MergedChannels);
    office.start(QStringLiteral("soffice"), args);
    // True means only that the office started and ended within five minutes; the exit code is not
    // looked at. Whether a given file was converted is found out later, from the presence of its
    // output.
    return office.waitForFinished(300000);
}

// An unreadable file and an empty one both give an empty array. Callers therefore need a check on
// the content as well, such as lines that must not be empty or a signature at the start.
QByteArray readFile(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Strict GBK: a byte sequence that is not GBK fails instead of becoming U+FFFD.
bool decodeGbk(const QByteArray &bytes, QStringList &lines)
{
    QStringDecoder decoder("GBK");
    const QString text = decoder(bytes);
    // Either sign is enough to refuse the file: the decoder's own error flag or a replacement
    // character in the text. On refusal lines is left as it was.
    if (decoder.hasError() || text.contains(QChar::ReplacementCharacter))
        return false;
    // Lines are appended to what the caller passed in. Both line endings are accepted and blank
    // lines dropped, so "a.doc\r\n\r\nb.doc\r\n" gives a.doc and b.doc. The kept lines are not
    // trimmed: a stray space at an end stays and makes the later file or pattern check fail.
    for (QString line : text.split(QLatin1Char('\n'))) {
        line.remove(QLatin1Char('\r'));
        if (!line.trimmed().isEmpty())
            lines << line;
    }
    return true;
}

// What a form looks like to the office: its tables (cell texts by row, merged
// places not counted, as the office addresses cells) and where each bookmark lies.
struct Place
{
    int table = 0; // 1-based in body order; 0 outside any table
    // Counted from 1 like table, and both 0 when the bookmark lies outside a table.
    int row = 0, column = 0;
};
// The lists are indexed from 0 as tables[table][row][column], while a Place counts from 1, so a
// reader subtracts 1 from each number of a Place before using it as an index.
struct Form
{
    QList<QList<QStringList>> tables;
    // One place per name; a name met twice keeps the later place.
    QHash<QString, Place> bookmarks;
};

// Reads the file once from front to back, adding to the last table, row and cell as it goes. Only
// outermost tables get entries. An unreadable file gives a form without tables, which the bookmark
// test rejects first thing.
Form parseFlatOdt(const QString &path)
{
    Form form;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return form;
    QXmlStreamReader xml(&file);
    int depth = 0; // table nesting
    bool inCell = false;
    while (!xml.atEnd()) {
        xml.readNext();
        // The names are compared with their prefixes as the office writes them. The view points
        // into the reader and is valid only until the next readNext.
        const QStringView name = xml.qualifiedName();
        if (xml.isStartElement()) {
            if (name == u"table:table") {
                // A table nested in a cell raises the depth but gets no entry, so the table
                // numbers count outermost tables only and a bookmark inside the nested table is
                // filed under the cell around it.
                if (++depth == 1)
                    form.tables.append(QList<QStringList>());
            } else if (depth == 1 && name == u"table:table-row") {
                form.tables.last().append(QStringList());
            } else if (depth == 1 && name == u"table:table-cell") {
                // The places a merged cell covers are written as table:covered-table-cell, which
                // this name does not match. A row of a cell two columns wide, its covered place
                // and one more cell therefore has two entries, and the last cell is column 2.
                form.tables.last().last().append(QString());
                inCell = true;
            } else if (name == u"text:bookmark" || name == u"text:bookmark-start") {
                // A bookmark is either a point or a range with a start and an end. Taking the
                // start files a range under the cell where it begins; its end is ignored.
                const QString mark = xml.attributes().value(QStringLiteral("text:name")).toString();
                Place p;
                if (depth >= 1) {
                    // The table, row and cell being read are the last entries of their lists, so
                    // the list sizes are their numbers counted from 1. In the first cell of the
                    // second row this gives row 2, column 1. A bookmark in a table sits in some
                    // cell, so a row exists by now.
                    p.table = int(form.tables.size());
                    p.row = int(form.tables.last().size());
                    p.column = int(form.tables.last().last().size());
                }
                form.bookmarks.insert(mark, p);
            } else if (inCell && name == u"text:s") {
                // Flat ODF writes extra spaces as an empty element, without characters of its own.
                // One space is added whatever repeat count the element carries, which is enough
                // here because cell texts are only tested for being blank.
                form.tables.last().last().last() += QLatin1Char(' ');
            }
        } else if (xml.isEndElement()) {
            // The depth falls at the end of each table, but inCell is cleared only by a cell of
            // the outermost one. The end of a nested cell thus leaves the outer cell open for the
            // text that follows the nested table.
            if (name == u"table:table")
                --depth;
            else if (depth == 1 && name == u"table:table-cell")
                inCell = false;
        } else if (xml.isCharacters() && inCell && depth == 1) {
            // The line breaks and indentation between paragraphs are collected too, so a cell that
            // looks empty may hold white space. Tests trim the text before judging it.
            form.tables.last().last().last() += xml.text();
        }
    }
    return form;
}

} // namespace

// initTestCase does the slow work once: it reads the seed's bookmarks, gathers all forms, has the
// office convert them and fills the maps below. Qt Test runs it first and skips the other tests
// when it fails. The _data functions then make one row per form from those maps, so a bad form
// fails under its own name. Nothing changes the maps afterwards, and tests not about forms read
// the application folder directly.
class TestContent : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_work;
    // Forms by name: "模板库/报验表" for the fixed forms, the template path for the others.
    QMap<QString, QString> m_formFiles; // name -> converted .fodt
    // Filled for the library's forms only. A lookup with a fixed form's name gives an empty
    // string, here and in m_formTypes.
    QMap<QString, QString> m_formCodes; // record form name -> sub-item code
    QMap<QString, QString> m_formTypes; // record form name -> TypeID
    // Holds -1 for a form whose PDF could not be read.
    QMap<QString, int> m_formPages; // name -> pages the office renders
    QSet<QString> m_seedBookmarks;
    QSet<QString> m_seedNames; // the fields' names: a signing role is one of them

private slots:
    void initTestCase()
    {
        QVERIFY(m_work.isValid());
        ProjectFile seed;
        seed.open(appFile(QStringLiteral("模板库/StandardFile.GDB")));
        Query q(seed.connection());
        // The same IsShow filter as in the test of the seed itself, so a bookmark of a row outside
        // it does not count as known when the forms are checked.
        for (q.exec(QStringLiteral("Select BookMark, Name from GCInfo Where IsShow=-1")); !q.eof(); q.next()) {
            m_seedBookmarks << q.textAt(0);
            m_seedNames << q.textAt(1);
        }
        seed.close();

        // Every record form of the library and the fixed forms, read back through
        // the office in one run: converted to flat ODF and parsed.
        const QString docs = m_work.filePath(QStringLiteral("docs"));
        QDir().mkpath(docs);
        // Maps the base name of a working copy to the form's name. The copies are called f0, f1
        // and so on for fixed forms and t plus the row's ID for library forms, so names stay
        // unique in one folder even where two forms in different library folders share a title.
        QMap<QString, QString> byFile;
        for (const QString &name : FixedForms) {
            const QString target = QStringLiteral("%1/f%2.doc").arg(docs).arg(byFile.size());
            QVERIFY(QFile::copy(appFile(QStringLiteral("模板库/%1.doc").arg(name)), target));
            byFile.insert(QFileInfo(target).completeBaseName(), QStringLiteral("模板库/") + name);
        }
        TemplateLibrary lib;
        lib.open(appFile(QStringLiteral("模板库/建筑工程.GMB")));
        QHash<QString, QString> paths;
        QList<TemplateRow> rows;
        lib.readRows([&](TemplateRow &t) { rows << t; });
        for (const TemplateRow &t : rows) {
            // A path is built from the parent's, so a parent has to come before its children in
            // the rows. The top row 常用表格 gets just its name, and 施工日志 below it becomes 常用表格/施工日志.
            // Folders need an entry as well, which is why this stands before the test of sid.
            paths.insert(t.id, (t.parentId == QLatin1String("0") ? QString() : paths.value(t.parentId) + QLatin1Char('/')) + t.name);
            if (t.sid != QLatin1String("1"))
                continue;
            // From here on only rows with sid 1 are left, the ones that have a template to unpack;
            // the others have served their purpose as parts of a path.
            const QString target = QStringLiteral("%1/t%2.doc").arg(docs, t.id);
            QVERIFY(lib.unpackTemplate(t.id.toLongLong(), target));
            byFile.insert(QFileInfo(target).completeBaseName(), paths.value(t.id));
            m_formCodes.insert(paths.value(t.id), t.code);
            m_formTypes.insert(paths.value(t.id), t.typeId);
        }
        lib.close();

        // Read back as flat ODF for the bookmarks and tables, printed to PDF for the pages.
        const QString profile = m_work.filePath(QStringLiteral("profile"));
        const QString out = m_work.filePath(QStringLiteral("fodt"));
        const QString pdf = m_work.filePath(QStringLiteral("pdf"));
        // The two runs share a profile and so have to follow one another; convertAll returns only
        // once the office has ended or the time is up. Separate output folders keep the formats
        // apart.
        QVERIFY(convertAll(docs, QStringLiteral("fodt"), out, profile));
        QVERIFY(convertAll(docs, QStringLiteral("pdf"), pdf, profile));
        for (auto it = byFile.cbegin(); it != byFile.cend(); ++it) {
            const QString fodt = QStringLiteral("%1/%2.fodt").arg(out, it.key());
            // convertAll cannot tell which file failed, so the missing output is what names the
            // form the office could not open.
            QVERIFY2(QFileInfo::exists(fodt), qPrintable(it.value() + QStringLiteral(" did not open in the office")));
            m_formFiles.insert(it.value(), fodt);
            m_formPages.insert(it.value(), pdfPages(QStringLiteral("%1/%2.pdf").arg(pdf, it.key())));
        }
    }

    void folderHoldsEveryFile_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<bool>("folder");
        for (const char *f : {"模板库/StandardFile.GDB", "模板库/建筑工程.GMB", "模板库/ZXBZ.GDB", "模板库/报验表.doc",
                              "模板库/分部工程验收记录.doc", "模板库/子分部工程验收记录.doc", "模板库/分项工程质量验收表.doc",
                              "fonts/fonts.conf", "法规资料/FileList.txt", "管理规程/FileList.txt",
                              "施工组织设计/FileList.txt", "特殊字符/SpecialSign.ini", "特殊字符/Images/三角.wmf",
                              "特殊字符/Images/圆形.wmf", "特殊字符/Images/方框.wmf"})
            QTest::newRow(f) << QString::fromUtf8(f) << false;
        for (const char *d : {"我的工程", "其他资料", "特殊字符/Images", "法规资料", "管理规程", "施工组织设计", "施工工艺"})
            QTest::newRow(d) << QString::fromUtf8(d) << true;
    }

    void folderHoldsEveryFile()
    {
        QFETCH(QString, path);
        QFETCH(bool, folder);
        const QFileInfo info(appFile(path));
        // A folder may be empty as long as it exists, whereas a file needs at least one byte.
        QVERIFY2(folder ? info.isDir() : (info.isFile() && info.size() > 0), qPrintable(path));
    }

    // 帮助 hands the page to the desktop's browser, which finds each picture
    // relative to the page: every one must be laid out beside it as a PNG, with
    // an alt text for when it cannot be shown.
    void helpPagePicturesAreLaidOutBesideIt()
    {
        const QString page = appFile(QStringLiteral("帮助/使用说明.html"));
        QFile file(page);
        QVERIFY2(file.open(QIODevice::ReadOnly), qPrintable(page));
        const QString html = QString::fromUtf8(file.readAll());
        // Attributes count only in double quotes. src may match an empty address, which the loop
        // then reports with its tag, while alt needs at least one character, so alt="" fails like
        // a missing one.
        static const QRegularExpression img(QStringLiteral("<img\\b[^>]*>"));
        static const QRegularExpression src(QStringLiteral("\\bsrc=\"([^\"]*)\""));
        static const QRegularExpression alt(QStringLiteral("\\balt=\"([^\"]+)\""));
        const QUrl base = QUrl::fromLocalFile(page);
        QStringList shown;
        for (auto it = img.globalMatch(html); it.hasNext();) {
            const QString tag = it.next().captured();
            const QString address = src.match(tag).captured(1);
            QVERIFY2(!address.isEmpty(), qPrintable(tag));
            QVERIFY2(alt.match(tag).hasMatch(), qPrintable(tag));
            // Resolved against the page's own address, as a browser does. A web address stays one
            // and fails the next check.
            const QUrl resolved = base.resolved(QUrl(address));
            QVERIFY2(resolved.isLocalFile(), qPrintable(address));
            // canonicalFilePath is empty when the file does not exist, so the check below covers a
            // picture that was not laid out.
            const QString path = QFileInfo(resolved.toLocalFile()).canonicalFilePath();
            QVERIFY2(!path.isEmpty(), qPrintable(address + QStringLiteral(" is not beside the page")));
            QFile picture(path);
            QVERIFY2(picture.open(QIODevice::ReadOnly), qPrintable(path));
            QVERIFY2(picture.read(8) == QByteArray("\x89PNG\r\n\x1a\n", 8), qPrintable(address + QStringLiteral(" is no PNG")));
            shown << path;
        }
        // Without this a page with no img tags would pass, since the loop would check nothing.
        QVERIFY2(!shown.isEmpty(), "the help page shows no pictures");
    }

    void referenceListsAreGbkAndNameTheirFiles_data()
    {
        QTest::addColumn<QString>("folder");
        for (const char *d : {"法规资料", "管理规程", "施工组织设计"})
            QTest::newRow(d) << QString::fromUtf8(d);
    }

    void referenceListsAreGbkAndNameTheirFiles()
    {
        QFETCH(QString, folder);
        QStringList lines;
        QVERIFY(decodeGbk(readFile(appFile(folder + QStringLiteral("/FileList.txt"))), lines));
        QVERIFY(!lines.isEmpty());
        for (const QString &line : lines)
            QVERIFY2(QFileInfo(appFile(folder + QLatin1Char('/') + line)).isFile(), qPrintable(line));
    }

    void standardsListIsGbkOneStandardALine()
    {
        QStringList lines;
        QVERIFY(decodeGbk(readFile(appFile(QStringLiteral("模板库/ZXBZ.GDB"))), lines));
        // Prefix, number, four-digit year and a title without spaces, one space between the parts,
        // as in "GB 50300-2013 建筑工程施工质量验收统一标准".
        const QRegularExpression shape(QStringLiteral("^(GB|GB/T|JGJ|JGJ/T) \\d+-\\d{4} \\S+$"));
        for (const QString &line : lines)
            QVERIFY2(shape.match(line).hasMatch(), qPrintable(line));
        // Compared as the start of a line: the first entry fixes year and title, the others accept
        // whatever edition is listed.
        for (const char *number : {"GB 50300-2013 建筑工程施工质量验收统一标准", "GB 50202", "GB 50203", "GB 50204",
                                   "GB 50205", "GB 50207", "GB 50208", "GB 50209", "GB 50210", "GB 50242", "GB 50243",
                                   "GB 50303", "GB 50411"}) {
            const QString n = QString::fromUtf8(number);
            QVERIFY2(std::any_of(lines.begin(), lines.end(), [&](const QString &l) { return l.startsWith(n); }), number);
        }
    }

    void symbolSetsAreGbkAndPicturesAreMetafiles()
    {
        QStringList lines;
        QVERIFY(decodeGbk(readFile(appFile(QStringLiteral("特殊字符/SpecialSign.ini"))), lines));
        const IniFile ini(appFile(QStringLiteral("特殊字符/SpecialSign.ini")));
        for (const char *key : {"AxesSign", "UnitString", "DigitalString", "punctuationString", "SpecialString",
                                "MathString", "PinYinString"}) {
            const QString value = ini.value(QStringLiteral("SpecialSign"), QString::fromLatin1(key));
            // Nine separators make at least ten symbols. The length below is measured in GBK
            // bytes, not characters, because that is the unit of the ini value's limit.
            QVERIFY2(value.count(QLatin1Char(';')) >= 9, key);
            QVERIFY2(gbk::byteLength(value) <= IniFile::MaxValueBytes, key);
        }
        // Placeable metafiles, as the word processor inserts them.
        for (const char *picture : {"三角", "圆形", "方框"})
            QVERIFY2(readFile(appFile(QStringLiteral("特殊字符/Images/%1.wmf").arg(QString::fromUtf8(picture))))
                         .startsWith("\xD7\xCD\xC6\x9A"),
                     picture);
    }

    void fontsMapTheWindowsChineseFaces_data()
    {
        QTest::addColumn<QString>("family");
        QTest::addColumn<QString>("face");
        QTest::newRow("宋体") << "宋体" << "Noto Serif CJK SC";
        QTest::newRow("SimSun") << "SimSun" << "Noto Serif CJK SC";
        QTest::newRow("新宋体") << "新宋体" << "Noto Serif CJK SC";
        QTest::newRow("黑体") << "黑体" << "Noto Sans CJK SC";
        QTest::newRow("SimHei") << "SimHei" << "Noto Sans CJK SC";
        QTest::newRow("system fonts still there") << "DejaVu Sans" << "DejaVu Sans";
    }

    void fontsMapTheWindowsChineseFaces()
    {
        QFETCH(QString, family);
        QFETCH(QString, face);
        QProcess fc;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // This variable replaces the system's font configuration for the child process. The DejaVu
        // row of the data shows that the file still brings in the system's own fonts.
        env.insert(QStringLiteral("FONTCONFIG_FILE"), appFile(QStringLiteral("fonts/fonts.conf")));
        fc.setProcessEnvironment(env);
        // The format prints the first family name alone, without a line end, so the output can be
        // compared as it is. fc-match picks among installed fonts, so the expected faces have to
        // be present on the machine.
        fc.start(QStringLiteral("fc-match"), {QStringLiteral("-f"), QStringLiteral("%{family[0]}"), family});
        QVERIFY(fc.waitForFinished(30000));
        QCOMPARE(QString::fromUtf8(fc.readAllStandardOutput()), face);
    }

    void seedIsAnEmptyProjectWithTheInformationFields()
    {
        ProjectFile seed;
        seed.open(appFile(QStringLiteral("模板库/StandardFile.GDB")));
        QCOMPARE(seed.rowCount(), qint64(0));
        Query q(seed.connection());
        q.exec(QStringLiteral("Select sValue from Config Where Variable='ProjectTemplet'"));
        // The row must exist with an empty value: a seed without the row fails here, one that
        // already names a library fails on the next line.
        QVERIFY(!q.eof());
        QCOMPARE(q.textAt(0), QString());

        QStringList names;
        QStringList marks;
        int flagged = 0;
        for (q.exec(QStringLiteral("Select Name, RefFlag, BookMark from GCInfo Where IsShow=-1")); !q.eof(); q.next()) {
            names << q.textAt(0);
            marks << q.textAt(2);
            flagged += q.intAt(1) == -1;
        }
        QVERIFY(names.size() >= 20);
        for (const char *needed : {"工程名称", "建设单位", "监理单位", "施工单位", "设计单位", "勘察单位", "分包单位", "项目经理",
                                   "项目技术负责人", "总监理工程师", "专业监理工程师", "工程地点", "结构类型", "建筑面积", "层数",
                                   "开工日期", "竣工日期"})
            QVERIFY2(names.contains(QString::fromUtf8(needed)), needed);
        QCOMPARE(marks.count(bookmarks::CheckPosition), 1);
        // The set drops repeats, so equal sizes mean that no two fields share a bookmark.
        QCOMPARE(QSet<QString>(marks.begin(), marks.end()).size(), marks.size());
        // The half is rounded down: with 21 names it is 10, and between 2 and 9 of them may carry
        // the flag.
        QVERIFY(flagged >= 2 && flagged < names.size() / 2);
    }

    void libraryCodesFollowTheStandard()
    {
        TemplateLibrary lib;
        lib.open(appFile(QStringLiteral("模板库/建筑工程.GMB")));
        const auto fb = lib.codes(CodeTable::Division);
        const auto zfb = lib.codes(CodeTable::SubDivision);
        const auto fx = lib.codes(CodeTable::SubItem);
        QStringList divisions;
        for (const auto &[code, name] : fb)
            divisions << code + name;
        // Compares the whole list, so a division that is missing, added, renamed or out of order
        // fails.
        QCOMPARE(divisions, (QStringList {"01地基与基础", "02主体结构", "03建筑装饰装修", "04屋面", "05建筑给水排水及供暖",
                                          "06通风与空调", "07建筑电气", "08智能建筑", "09建筑节能", "10电梯"}));
        QCOMPARE(lib.codeName(CodeTable::SubDivision, QStringLiteral("0101")), QStringLiteral("地基"));
        QCOMPARE(lib.codeName(CodeTable::SubItem, QStringLiteral("010101")), QStringLiteral("素土、灰土地基"));
        QCOMPARE(lib.codeName(CodeTable::SubDivision, QStringLiteral("0201")), QStringLiteral("混凝土结构"));
        QCOMPARE(lib.codeName(CodeTable::SubItem, QStringLiteral("020101")), QStringLiteral("模板"));

        // Stored in the standard's order, each code under its parent, 2 / 4 / 6 digits.
        const QRegularExpression digits(QStringLiteral("^\\d+$"));
        // The macros return from this lambda only. After a failed level the failure is recorded,
        // but the test goes on with the next one.
        auto checkLevel = [&](const std::vector<std::pair<QString, QString>> &rows, int length,
                              const std::vector<std::pair<QString, QString>> *parents) {
            QSet<QString> parentCodes;
            if (parents)
                for (const auto &p : *parents)
                    parentCodes << p.first;
            QString previous;
            for (const auto &[code, name] : rows) {
                QVERIFY2(code.size() == length && digits.match(code).hasMatch(), qPrintable(code));
                // Strictly ascending, which also rules out duplicates. Comparing as text gives the
                // numeric order because all codes of a level have the same length.
                QVERIFY2(code > previous, qPrintable(code));
                QVERIFY2(!name.isEmpty(), qPrintable(code));
                // Dropping the last two digits gives the parent: 010101 belongs to 0101, and that
                // to 01. The top level passes no parents and skips this.
                if (parents)
                    QVERIFY2(parentCodes.contains(code.left(length - 2)), qPrintable(code));
                previous = code;
            }
        };
        checkLevel(fb, 2, nullptr);
        checkLevel(zfb, 4, &fb);
        checkLevel(fx, 6, &zfb);
        QVERIFY(zfb.size() > 90);
        QVERIFY(fx.size() > 500);
        lib.close();

        // Inspection-lot forms for every division, each filed under its division and sub-division with a
        // code of F_FX; the common records carry no code.
        lib.open(appFile(QStringLiteral("模板库/建筑工程.GMB")));
        QSet<QString> codes, divisionsWithForms;
        int lotForms = 0;
        QStringList common;
        for (auto it = m_formCodes.cbegin(); it != m_formCodes.cend(); ++it) {
            // The folders tell how a form is filed. One with code 020101 has to lie in 主体结构/混凝土结构,
            // the names of 02 and 0201, which with its own name makes three parts; a common record
            // has two.
            const QStringList folders = it.key().split(QLatin1Char('/'));
            if (m_formTypes.value(it.key()) == QLatin1String("TY")) {
                QCOMPARE(folders.size(), 2);
                QCOMPARE(folders[0], QStringLiteral("常用表格"));
                QVERIFY2(it.value().isEmpty(), qPrintable(it.key()));
                common << folders[1];
                continue;
            }
            QCOMPARE(m_formTypes.value(it.key()), QStringLiteral("JYP"));
            QVERIFY2(!lib.codeName(CodeTable::SubItem, it.value()).isEmpty(), qPrintable(it.key()));
            ++lotForms;
            codes << it.value();
            divisionsWithForms << it.value().left(2);
            QCOMPARE(folders.size(), 3);
            QCOMPARE(folders[0], lib.codeName(CodeTable::Division, it.value().left(2)));
            QCOMPARE(folders[1], lib.codeName(CodeTable::SubDivision, it.value().left(4)));
        }
        QVERIFY2(lotForms >= 150, qPrintable(QString::number(lotForms)));
        QVERIFY2(codes.size() >= 120, qPrintable(QString::number(codes.size())));
        // Several forms may share a code, hence the sets. The first two digits of each code name a
        // division, so equal counts mean that no division is left without a form.
        QCOMPARE(divisionsWithForms.size(), int(fb.size()));
        for (const char *name : {"施工现场质量管理检查记录", "图纸会审记录", "设计变更通知单", "工程洽商记录", "技术交底记录", "施工日志",
                                 "工程定位测量记录", "隐蔽工程验收记录", "材料进场验收记录", "见证取样和送检记录", "分项工程质量报验表",
                                 "分部工程质量报验表", "单位工程质量竣工验收记录", "单位工程质量控制资料核查记录",
                                 "单位工程安全和功能检验资料核查及主要功能抽查记录", "单位工程观感质量检查记录", "工程竣工报告"})
            QVERIFY2(common.contains(QString::fromUtf8(name)), name);
    }

    void formsRenderOnTheirPages_data()
    {
        QTest::addColumn<QString>("form");
        for (auto it = m_formPages.cbegin(); it != m_formPages.cend(); ++it)
            QTest::newRow(qPrintable(it.key())) << it.key();
    }

    void formsRenderOnTheirPages()
    {
        QFETCH(QString, form);
        // The count must match exactly: a listed form that shrinks to one page fails just like an
        // unlisted one that grows to two.
        QCOMPARE(m_formPages.value(form), MultiPageForms.value(form, 1));
    }

    void formsCarryTheBookmarksTheProgramFills_data()
    {
        QTest::addColumn<QString>("form");
        for (auto it = m_formFiles.cbegin(); it != m_formFiles.cend(); ++it)
            QTest::newRow(qPrintable(it.key())) << it.key();
    }

    void formsCarryTheBookmarksTheProgramFills()
    {
        QFETCH(QString, form);
        const Form f = parseFlatOdt(m_formFiles.value(form));
        QVERIFY(!f.tables.isEmpty());

        // Every bookmark is one the program writes or looks up: a misspelt one would stay empty forever.
        QSet<QString> known = m_seedBookmarks;
        for (const QString &b : bookmarks::AllDates)
            known << b;
        for (const QString &b : {bookmarks::ResultCell, bookmarks::CodeCell0, bookmarks::CodeCell1, bookmarks::CheckPosition,
                                 bookmarks::SubEntry, bookmarks::FBZFBTitle, bookmarks::InspectionLotCount, bookmarks::TJTable,
                                 bookmarks::CFProjectName, bookmarks::CFSupervisor, bookmarks::CFSubItemName,
                                 bookmarks::CFAcceptancePart, bookmarks::CFAttachment5, bookmarks::CFDate})
            known << b;
        // A signature place names its role as the project information does, so
        // the check can say who should sign.
        for (const QString &role : m_seedNames)
            known << signplaces::placeName(role) << signplaces::dateName(role);
        // Names that start with an underscore are passed over, as word processors use them for
        // hidden bookmarks of their own.
        for (auto it = f.bookmarks.cbegin(); it != f.bookmarks.cend(); ++it)
            if (!it.key().startsWith(QLatin1Char('_')))
                QVERIFY2(known.contains(it.key()), qPrintable(it.key()));

        QStringList required;
        int statisticsRows = 0;
        if (form == QStringLiteral("模板库/报验表")) {
            required = {bookmarks::CFProjectName, bookmarks::CFSupervisor, bookmarks::CFSubItemName,
                        bookmarks::CFAcceptancePart, bookmarks::CFAttachment5, bookmarks::CFDate};
            // It is inserted into a record that has its own bookmarks: no other names may clash.
            QCOMPARE(f.bookmarks.size(), required.size());
        } else if (form == QStringLiteral("模板库/分部工程验收记录") || form == QStringLiteral("模板库/子分部工程验收记录")) {
            required = {bookmarks::FBZFBTitle, bookmarks::TJTable, QStringLiteral("GC工程名称"), QStringLiteral("GC施工单位"),
                        bookmarks::Date};
            for (const QString &role : {QStringLiteral("项目经理"), QStringLiteral("总监理工程师")})
                required << signplaces::placeName(role) << signplaces::dateName(role);
            statisticsRows = 20;
        } else if (form == QStringLiteral("模板库/分项工程质量验收表")) {
            required = {bookmarks::SubEntry, bookmarks::InspectionLotCount, bookmarks::TJTable, QStringLiteral("GC工程名称"),
                        QStringLiteral("GC施工单位"), bookmarks::Date, signplaces::placeName(QStringLiteral("专业监理工程师")),
                        signplaces::dateName(QStringLiteral("专业监理工程师"))};
            statisticsRows = 30;
        } else if (m_formTypes.value(form) == QLatin1String("TY")) {
            required = {QStringLiteral("GC工程名称"), bookmarks::Date, bookmarks::CodeCell0};
        } else {
            required = {QStringLiteral("GC工程名称"), QStringLiteral("GC施工单位"), bookmarks::CheckPosition,
                        bookmarks::SubEntry, bookmarks::Date, bookmarks::Date0, bookmarks::ResultCell,
                        bookmarks::CodeCell0};
            // The fixed forms were handled above, so the type is known here. Only lot forms need
            // the three signing places, each with a name and a date.
            if (m_formTypes.value(form) == QLatin1String("JYP"))
                for (const QString &role : {QStringLiteral("专业工长"), QStringLiteral("项目专业质量检查员"),
                                            QStringLiteral("专业监理工程师")})
                    required << signplaces::placeName(role) << signplaces::dateName(role);
        }
        // For 报验表 the number of bookmarks was compared above, so finding each required one here
        // means the form has these and no others, underscore names included.
        for (const QString &b : required)
            QVERIFY2(f.bookmarks.contains(b), qPrintable(b));

        if (f.bookmarks.contains(bookmarks::CodeCell0)) {
            // The sequence number goes into row 3, columns 3, 5 and 7 of the first table.
            QCOMPARE(f.bookmarks.value(bookmarks::CodeCell0).table, 1);
            const QList<QStringList> &numbering = f.tables.first();
            // The sizes are checked before the cells are addressed, since an index past the end of
            // a QList is not allowed. Columns count without merged places, as everywhere in a
            // Form.
            QVERIFY(numbering.size() >= 3);
            QVERIFY(numbering[2].size() >= 7);
            for (int column : {3, 5, 7})
                QVERIFY2(numbering[2][column - 1].trimmed().isEmpty(), qPrintable(numbering[2][column - 1]));
        }
        if (statisticsRows > 0) {
            // The rows are written from the TJTable cell down, one table row each.
            const Place p = f.bookmarks.value(bookmarks::TJTable);
            // Table 0 means outside any table and would give index -1 below.
            QVERIFY(p.table > 0);
            QCOMPARE(p.row, 2);
            QCOMPARE(p.column, 1);
            const QList<QStringList> &table = f.tables[p.table - 1];
            // The first row is the heading and does not count, so 20 statistics rows need a table
            // of at least 21.
            QVERIFY2(table.size() - 1 >= statisticsRows, qPrintable(QString::number(table.size())));
            const int columns = form.endsWith(QStringLiteral("分项工程质量验收表")) ? 2 : 3;
            // Starts at the second row, below the heading. The row needs the columns that get
            // filled, but every cell it has must be blank, also those beyond them.
            for (int r = 1; r < table.size(); ++r) {
                QVERIFY(table[r].size() >= columns);
                for (const QString &cell : table[r])
                    QVERIFY2(cell.trimmed().isEmpty(), qPrintable(cell));
            }
        }
    }
};

// Runs on a QCoreApplication, so no display is needed; the office is a separate headless process.
QTEST_GUILESS_MAIN(TestContent)
#include "tst_content.moc"
