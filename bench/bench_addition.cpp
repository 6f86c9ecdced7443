// Adding 100 documents from one template of the sample library in one
// addition, on projects of 2,000 and 20,000 nodes, in the hidden office.
// Against it, in the same run and interleaved (the order swaps every round):
// a floor written straight on the office's API and on SQLCipher, none of our
// operations, that reads and inflates the template, opens it once, and then
// for each of the same 100 names writes the same bookmarks and code cells,
// stores the document and inserts its bytes as a row, all rows in one
// transaction, into a copy of the same project. Prints milliseconds per
// document and the ratio; the per-document cost should not grow with the
// project.
#include "BenchCommon.h"
#include "base/AppFolder.h"
#include "base/WorkDir.h"
#include "data/Passwords.h"
#include "data/ProjectFile.h"
#include "document/LibreOfficeHost.h"
#include "document/OfficeProcess.h"
#include "document/UnoSupport.h"
#include "project/DocumentAddition.h"
#include "project/DocumentCycle.h"
#include "project/ProjectSession.h"
#include "records/Progress.h"

#include <com/sun/star/container/XEnumerationAccess.hpp>
#include <com/sun/star/container/XNameAccess.hpp>
#include <com/sun/star/container/XNamed.hpp>
#include <com/sun/star/document/MacroExecMode.hpp>
#include <com/sun/star/frame/XModel.hpp>
#include <com/sun/star/frame/XStorable.hpp>
#include <com/sun/star/lang/XMultiServiceFactory.hpp>
#include <com/sun/star/lang/XServiceInfo.hpp>
#include <com/sun/star/table/XCellRange.hpp>
#include <com/sun/star/text/XBookmarksSupplier.hpp>
#include <com/sun/star/text/XText.hpp>
#include <com/sun/star/text/XTextContent.hpp>
#include <com/sun/star/text/XTextDocument.hpp>
#include <com/sun/star/text/XTextTable.hpp>
#include <com/sun/star/util/XCloseable.hpp>

#include <sqlite3.h>
#include <zlib.h>

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>

using namespace cf;
using bench::median;

namespace {

constexpr int Documents = 100;
constexpr int Rounds = 4;
const QString TemplateId = QStringLiteral("7"); // 施工日志

// The seed file with the sample library's name, a root and nodes - 1 more
// rows: folders of 99 documents each, every document a small stored file.
QString makeProject(const QString &folder, int nodes)
{
    const QString path = QDir(folder).filePath(QStringLiteral("p%1.GZL").arg(nodes));
    const QString blob = bench::writeFiller(folder, 4096);
    ProjectFile pf;
    bench::seedProject(pf, path);
    qint64 id = 1;
    qint64 folderId = 0;
    while (id < nodes) {
        if ((id - 1) % 100 == 0) {
            folderId = ++id;
            pf.insertFolder(folderId, id - 1, QStringLiteral("1"), QStringLiteral("目录%1").arg(folderId));
            continue;
        }
        NodeRow d;
        d.pid = QString::number(folderId);
        d.sid = QStringLiteral("2");
        d.name = QStringLiteral("文档%1").arg(++id);
        pf.insertDocument(id, id - 1, d, blob);
    }
    pf.connection().commit();
    return path;
}

struct Measured
{
    std::vector<double> addition, floor;
};

// ---------------------------------------------------------------------------
// The floor: the office's API and SQLCipher's, nothing of ours.

using css::uno::Any;
using css::uno::Reference;
using css::uno::UNO_QUERY;
using css::uno::UNO_QUERY_THROW;
using namespace cf::uno;

struct Db
{
    sqlite3 *db = nullptr;
    Db(const QString &path, const QByteArray &key)
    {
        if (sqlite3_open_v2(path.toUtf8().constData(), &db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK)
            fail("open");
        sqlite3_key(db, key.constData(), int(key.size()));
        sqlite3_busy_timeout(db, 10000);
    }
    ~Db() { sqlite3_close(db); }
    [[noreturn]] void fail(const char *what) const
    {
        std::fprintf(stderr, "floor: %s: %s\n", what, sqlite3_errmsg(db));
        std::exit(1);
    }
    void exec(const char *sql) const
    {
        if (sqlite3_exec(db, sql, nullptr, nullptr, nullptr) != SQLITE_OK)
            fail(sql);
    }
};

struct Statement
{
    sqlite3_stmt *st = nullptr;
    const Db &db;
    Statement(const Db &d, const char *sql) : db(d)
    {
        if (sqlite3_prepare_v2(d.db, sql, -1, &st, nullptr) != SQLITE_OK)
            d.fail(sql);
    }
    ~Statement() { sqlite3_finalize(st); }
    void text(int i, const QString &v)
    {
        const QByteArray u = v.toUtf8();
        sqlite3_bind_text(st, i, u.constData(), int(u.size()), SQLITE_TRANSIENT);
    }
    bool step()
    {
        const int rc = sqlite3_step(st);
        if (rc != SQLITE_ROW && rc != SQLITE_DONE)
            db.fail("step");
        return rc == SQLITE_ROW;
    }
    void reset()
    {
        sqlite3_reset(st);
        sqlite3_clear_bindings(st);
    }
};

QByteArray inflated(const QByteArray &stream)
{
    QByteArray out;
    z_stream z {};
    inflateInit(&z);
    z.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(stream.constData()));
    z.avail_in = uInt(stream.size());
    char buffer[65536];
    int rc = Z_OK;
    while (rc == Z_OK) {
        z.next_out = reinterpret_cast<Bytef *>(buffer);
        z.avail_out = sizeof buffer;
        rc = inflate(&z, Z_NO_FLUSH);
        out.append(buffer, qsizetype(sizeof buffer - z.avail_out));
    }
    inflateEnd(&z);
    return out;
}

// The bookmark's text replaced, the bookmark then spanning it; nothing done
// where it holds the value already (the project information, after the first
// document), the text set in place where the bookmark spans some.
void replaceMark(const Reference<css::lang::XMultiServiceFactory> &factory,
                 const Reference<css::container::XNameAccess> &marks, const QString &name, const QString &value)
{
    if (!marks->hasByName(ou(name)))
        return;
    Reference<css::text::XTextContent> mark(marks->getByName(ou(name)), UNO_QUERY_THROW);
    Reference<css::text::XTextRange> anchor = mark->getAnchor();
    const OUString current = anchor->getString();
    if (current == ou(value))
        return;
    if (!value.isEmpty() && current.getLength() > 0) {
        anchor->setString(ou(value));
        return;
    }
    Reference<css::text::XText> text = anchor->getText();
    Reference<css::text::XTextCursor> cursor = text->createTextCursorByRange(anchor);
    cursor->setString(ou(value));
    text->removeTextContent(mark);
    Reference<css::text::XTextContent> fresh(factory->createInstance(OUString("com.sun.star.text.Bookmark")),
                                             UNO_QUERY_THROW);
    Reference<css::container::XNamed>(fresh, UNO_QUERY_THROW)->setName(ou(name));
    text->insertTextContent(asRange(cursor), fresh, true);
}

struct FloorInput
{
    QString library, project, file;
    qint64 templateId = 0;
    QList<std::pair<QString, QString>> info; // bookmark, value
    QString groupName, groupTid, groupCode;
};

// One addition's worth on open connections (as ours has them), from the
// template to the committed rows: intoGroup 0
// makes the group row first, as a new group does; the code cells number on
// from the inGroup documents the group holds.
void floorAddition(OfficeProcess &office, const Db &library, const Db &project, const FloorInput &in,
                   const QStringList &names, qint64 &intoGroup, int &inGroup)
{
    {
        Statement read(library, "Select GridFile from Templet Where ID=?");
        sqlite3_bind_int64(read.st, 1, in.templateId);
        read.step();
        QFile f(in.file);
        f.open(QIODevice::WriteOnly | QIODevice::Truncate);
        f.write(inflated(QByteArray(static_cast<const char *>(sqlite3_column_blob(read.st, 0)),
                                    sqlite3_column_bytes(read.st, 0))));
        f.close();
    }
    Reference<css::lang::XComponent> doc = office.desktop()->loadComponentFromURL(
        fileUrl(in.file), OUString("_blank"), 0,
        props({prop("Hidden", Any(true)),
               prop("MacroExecutionMode", Any(css::document::MacroExecMode::NEVER_EXECUTE))}));
    Reference<css::frame::XModel> model(doc, UNO_QUERY_THROW);
    model->lockControllers();
    Reference<css::lang::XMultiServiceFactory> factory(doc, UNO_QUERY_THROW);
    Reference<css::container::XNameAccess> marks
        = Reference<css::text::XBookmarksSupplier>(doc, UNO_QUERY_THROW)->getBookmarks();
    Reference<css::table::XCellRange> codeTable;
    if (marks->hasByName(OUString("CodeCell0")) || marks->hasByName(OUString("CodeCell1"))) {
        Reference<css::container::XEnumeration> e
            = Reference<css::container::XEnumerationAccess>(
                  Reference<css::text::XTextDocument>(doc, UNO_QUERY_THROW)->getText(), UNO_QUERY_THROW)
                  ->createEnumeration();
        while (e->hasMoreElements() && !codeTable.is()) {
            Reference<css::lang::XServiceInfo> info(e->nextElement(), UNO_QUERY);
            if (info.is() && info->supportsService(OUString("com.sun.star.text.TextTable")))
                codeTable.set(info, UNO_QUERY);
        }
    }
    // The project information and the sub-item are the same for every
    // document: written once, they are in every store that follows.
    for (const auto &[mark, value] : in.info)
        if (mark.compare(QLatin1String("CheckPosition"), Qt::CaseInsensitive) != 0)
            replaceMark(factory, marks, mark, value);
    if (!in.groupCode.trimmed().isEmpty()) {
        Statement name(library, "Select Name from F_FX Where Code=?");
        name.text(1, in.groupCode);
        const QString subEntry = name.step()
            ? QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(name.st, 0)))
            : QString();
        replaceMark(factory, marks, QStringLiteral("SubEntry"), subEntry);
    }
    Reference<css::frame::XStorable> storable(doc, UNO_QUERY_THROW);
    const auto storeArgs = props({prop("FilterName", Any(OUString("MS Word 97"))), prop("Overwrite", Any(true))});

    project.exec("BEGIN IMMEDIATE");
    qint64 id = 0;
    {
        Statement max(project, "Select Max(ID) from ZLTable");
        max.step();
        id = sqlite3_column_int64(max.st, 0);
    }
    Statement insert(project, "INSERT INTO ZLTable VALUES(?,?,?,?,?,?,?,?,?)");
    const bool newGroup = intoGroup == 0;
    if (newGroup) {
        intoGroup = ++id;
        insert.text(1, QString::number(id));
        sqlite3_bind_int64(insert.st, 2, id);
        sqlite3_bind_int(insert.st, 3, 1);
        insert.text(4, QStringLiteral("1"));
        insert.text(5, in.groupTid);
        insert.text(6, QString::number(in.templateId));
        insert.text(7, in.groupName);
        sqlite3_bind_null(insert.st, 8);
        insert.text(9, in.groupCode);
        insert.step();
        insert.reset();
    }
    for (int i = 0; i < names.size(); ++i) {
        replaceMark(factory, marks, QStringLiteral("CheckPosition"), names[i]);
        if (codeTable.is()) {
            const QString digits = QStringLiteral("%1").arg(++inGroup, 3, 10, QLatin1Char('0'));
            for (int c = 0; c < 3; ++c)
                Reference<css::text::XText>(codeTable->getCellByPosition(2 + 2 * c, 2), UNO_QUERY_THROW)
                    ->setString(ou(digits.mid(c, 1)));
        }
        storable->storeToURL(fileUrl(in.file), storeArgs);
        QFile f(in.file);
        f.open(QIODevice::ReadOnly);
        const QByteArray bytes = f.readAll();
        insert.text(1, QString::number(++id));
        sqlite3_bind_int64(insert.st, 2, id);
        sqlite3_bind_int(insert.st, 3, 2);
        insert.text(4, QString::number(intoGroup));
        insert.text(5, newGroup ? in.groupTid : QString());
        insert.text(6, newGroup ? QString::number(in.templateId) : QString());
        insert.text(7, names[i]);
        sqlite3_bind_blob64(insert.st, 8, bytes.constData(), sqlite3_uint64(bytes.size()), SQLITE_TRANSIENT);
        insert.text(9, in.groupCode);
        insert.step();
        insert.reset();
    }
    project.exec("COMMIT");
    model->unlockControllers();
    Reference<css::util::XCloseable>(doc, UNO_QUERY_THROW)->close(true);
}

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    SetProgressWindowEnabled(false);
    QTemporaryDir dir;
    bench::useFolders(QStringLiteral(CF_APP_DIR), dir);
    OfficeProcess office(bench::officeOptions(dir));
    if (!bench::startOffice(office))
        return 1;
    LibreOfficeHost host(&office, LibreOfficeHost::Mode::Hidden);

    QStringList names;
    for (int i = 1; i <= Documents; ++i)
        names << QStringLiteral("%1层").arg(i);

    std::printf("%-8s %-10s %12s %12s %8s\n", "nodes", "path", "ours ms/doc", "floor ms/doc", "ratio");
    for (int nodes : {2000, 20000}) {
        const QString project = makeProject(dir.path(), nodes);
        ProjectSession session;
        session.projectPath = project;
        if (session.openProject() != ProjectSession::OpenResult::Opened || !session.openLibrary()) {
            std::fprintf(stderr, "cannot open the project or the library\n");
            return 1;
        }
        session.loadProjectTree();
        session.loadTemplateTree();
        ProjectView view;
        DocumentCycle cycle(session, &host, view);
        DocumentAddition addition(session, cycle, view);
        TreeNode *templateNode = session.templateModel().tree().find(TemplateId);
        // The floor's own copy of the same project, and what it writes.
        FloorInput in;
        in.library = AppFolder::file(QStringLiteral("模板库/建筑工程.GMB"));
        in.project = dir.filePath(QStringLiteral("floor%1.GZL").arg(nodes));
        QFile::copy(project, in.project);
        in.file = dir.filePath(QStringLiteral("floor.doc"));
        in.templateId = TemplateId.toLongLong();
        for (const QString &entry : session.infoBookmarks) {
            const qsizetype eq = entry.indexOf(QLatin1Char('='));
            in.info.append({entry.left(eq), entry.mid(eq + 1)});
        }
        in.groupName = templateNode->name;
        in.groupTid = templateNode->tid;
        in.groupCode = templateNode->code;
        const Db floorLibrary(in.library, Passwords::password(PasswordKind::Library));
        const Db floorProject(in.project, Passwords::password(PasswordKind::Project));
        qint64 floorGroup = 0;
        int floorNumbered = 0;
        Measured measured;

        for (int round = 0; round < Rounds; ++round) {
            double ours = 0, floor = 0;
            bool newGroup = false;
            auto runOurs = [&] {
                QElapsedTimer t;
                t.start();
                const auto result = addition.AddTemplateDocuments(templateNode, nullptr, names);
                ours = t.nsecsElapsed() / 1e6 / Documents;
                newGroup = result.newGroup;
                if (host.HasDocument())
                    host.CloseDocument();
                session.currentDocId = -1;
            };
            auto runFloor = [&] {
                QElapsedTimer t;
                t.start();
                floorAddition(office, floorLibrary, floorProject, in, names, floorGroup, floorNumbered);
                floor = t.nsecsElapsed() / 1e6 / Documents;
            };
            if (round % 2 == 0) {
                runOurs();
                runFloor();
            } else {
                runFloor();
                runOurs();
            }
            std::printf("%-8d %-10s %12.1f %12.1f %8.2f\n", nodes, newGroup ? "new group" : "existing", ours,
                        floor, ours / floor);
            std::fflush(stdout);
            measured.addition.push_back(ours);
            measured.floor.push_back(floor);
        }
        const double ours = median(measured.addition), floor = median(measured.floor);
        std::printf("%-8d %-10s %12.1f %12.1f %8.2f\n", nodes, "median", ours, floor, ours / floor);
    }
    return 0;
}
