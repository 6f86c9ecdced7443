/*
 * Opens an encrypted project database and reads and writes its tree rows, documents and project
 * information over one connection, m_db. A successful open comes first: it checks the path, the
 * header, the key and the tables, and the other member methods that touch m_db rely on it.
 * Documents travel between files on disk and the GridFile column; the hash handed out on loading
 * has to come back on storing, which is how a change made in between is noticed. Changes of
 * several steps share a write transaction, while the simpler writes leave it to their caller to
 * group them. Versions packed in advance for the history are kept in m_packAhead and belong to the
 * file now open.
 */
#include "data/ProjectFile.h"
#include "data/Signers.h"
#include "data/NodeKind.h"
#include "data/SavedDocument.h"
#include "data/ContentIndex.h"

#include "base/Error.h"
#include "base/Gbk.h"
#include "data/Passwords.h"
#include "data/RecordHistory.h"
#include "data/RecycleBin.h"
#include "data/TreeJournal.h"

#include <QFile>
#include <QFileInfo>
#include <QHash>

#include <algorithm>

#include <sqlite3.h>

#include <cerrno>
#include <sys/stat.h>
#include <unistd.h>
#include <fcntl.h>

namespace cf {

// stat follows symbolic links, so a link to a regular file passes and only its destination is
// judged. Each refusal throws before the engine sees the path.
void ProjectFile::checkPath(const QString &path)
{
    const QByteArray name = QFile::encodeName(path);
    struct stat st {};
    if (::stat(name.constData(), &st) != 0) {
        if (errno == ELOOP)
            throw Error(QStringLiteral("工程文件路径是循环的符号链接：%1").arg(path));
        throw Error(QStringLiteral("工程文件不存在：%1").arg(path));
    }
    if (S_ISDIR(st.st_mode))
        throw Error(QStringLiteral("工程文件路径是一个文件夹，不是文件：%1").arg(path));
    // Pipes, sockets and devices end here. Opening a pipe for reading could otherwise wait for a
    // writer that never comes.
    if (!S_ISREG(st.st_mode))
        throw Error(QStringLiteral("工程文件路径不是普通文件：%1").arg(path));
}

namespace {
// The pages every statement of the program stands on: the schema, the three
// tables, the small tables and the free-page count. A writer refuses a file
// whose pages do not read back, so that a write never goes on in a damaged
// file; this reads a few pages, where PRAGMA quick_check reads them all
// (about 0.9 s for 300 MB, see bench_projectopen).
void checkTables(Connection &db, const QString &path, bool forWriting)
{
    // SQLite compares table names without regard to case, so a file whose table is called gcinfo
    // is as good as one with GCInfo.
    QHash<QString, QString> tables; // lower-case name -> name
    {
        Query q(db);
        q.exec(QStringLiteral("Select name From sqlite_master Where type='table'"));
        for (; !q.eof(); q.next())
            tables.insert(q.textAt(0).toLower(), q.textAt(0));
    }
    for (const QString &table : {QStringLiteral("ZLTable"), QStringLiteral("GCInfo"), QStringLiteral("Config")})
        if (!tables.contains(table.toLower()))
            throw DatabaseError(ProjectFile::MissingTableMessage.arg(path, table), SQLITE_NOTADB);
    // Reading needs no more than the three names, so a file with damage elsewhere can still be
    // opened to look at or rescue.
    if (!forWriting)
        return;
    Query q(db);
    q.exec(QStringLiteral("PRAGMA table_info(ZLTable)"));
    // The inserts below give their values by position, without a column list, so the table must
    // have exactly the nine columns they fill.
    int columns = 0;
    for (; !q.eof(); q.next())
        ++columns;
    if (columns != 9)
        throw DatabaseError(ProjectFile::ColumnCountMessage.arg(path).arg(columns), SQLITE_NOTADB);
    // The results of this statement and the next are not used. Running them makes the engine fetch
    // and decrypt pages of these tables, and a page that does not read back throws here instead of
    // during a later write.
    q.exec(QStringLiteral("Select (Select Count(*) From GCInfo) + (Select Count(*) From Config)"));
    q.exec(QStringLiteral("Select ID From ZLTable Limit 1"));
    q.exec(QStringLiteral("PRAGMA page_count"));
    const qint64 pages = q.intAt(0);
    q.exec(QStringLiteral("PRAGMA freelist_count"));
    // Page 1 holds the header and the schema and is never free, so a whole file of 100 pages has
    // at most 99 free ones. A count that reaches the total means the header is damaged.
    if (q.intAt(0) >= pages)
        throw DatabaseError(dbmessages::forCode(SQLITE_CORRUPT, {}, path, FileKind::Project), SQLITE_CORRUPT);
}
} // namespace

ProjectFile::ProjectFile() = default;
// Defined here because deleting m_packAhead needs the full type history::PackAhead, which this
// file's includes provide.
ProjectFile::~ProjectFile() = default;

// The old connection is dropped before anything is checked, so a failed open leaves no project
// open, not the previous one. The packed versions go with it: they are keyed by node ID, and the
// same ID in another file is another document.
void ProjectFile::open(const QString &path, Access access)
{
    m_db.disconnect();
    if (m_packAhead)
        m_packAhead->clear();
    checkPath(path);
    {
        // An encrypted file shows no header: this one would only fail as "not a database".
        QFile f(path);
        // A file that cannot be opened here is not refused yet; connect below runs into the same
        // obstacle and reports it. An empty file must be caught, since SQLite takes zero bytes for
        // a new, empty database.
        if (f.open(QIODevice::ReadOnly)) {
            if (f.size() == 0)
                throw DatabaseError(EmptyFileMessage.arg(path), SQLITE_NOTADB);
            // The header is 15 characters and a zero byte. The explicit length 16 keeps that zero
            // in the comparison.
            if (f.read(16) == QByteArray("SQLite format 3\0", 16))
                throw DatabaseError(NotEncryptedMessage + path, SQLITE_NOTADB);
        }
    }
    // Path, key, kind and mode are all set before connect, which works from them.
    m_db.setPath(path);
    m_db.setPassword(Passwords::password(PasswordKind::Project));
    m_db.setKind(FileKind::Project);
    m_db.setReadOnly(access == Access::Read);
    m_db.connect();
    try {
        // SQLite quietly opens a write-protected file read-only; every store would
        // then fail after the user has typed. Refuse it up front instead.
        if (access != Access::Read && sqlite3_db_readonly(m_db.handle(), "main") == 1)
            throw DatabaseError(ReadOnlyMessage + path, SQLITE_READONLY);
        // The first statement: a wrong key or a foreign file fails here.
        checkTables(m_db, path, access == Access::ReadWrite);
    } catch (const DatabaseError &e) {
        m_db.disconnect();
        // The added sentence is only for a file that was to be written and turned out damaged,
        // such as the free-page test failing with SQLITE_CORRUPT. A write-protected file, a wrong
        // key or a missing table passes with its own message unchanged.
        if (access != Access::ReadWrite || e.code() == SQLITE_READONLY || e.code() == SQLITE_NOTADB)
            throw;
        throw DatabaseError(e.message() + NotWrittenMessage, e.code());
    } catch (...) {
        m_db.disconnect();
        throw;
    }
}

void ProjectFile::openForReading(const QString &path)
{
    open(path, Access::Read);
}

// An absent row and an empty value both come back as an empty string.
QString ProjectFile::templateName()
{
    Query q(m_db);
    q.setSql(QStringLiteral("Select * From Config Where Variable=:v"));
    q.setText(QStringLiteral("v"), QStringLiteral("ProjectTemplet"));
    q.open();
    return q.eof() ? QString() : q.fieldText(QStringLiteral("sValue"));
}

// Changes an existing Config row and never adds one; the seed file has to bring the ProjectTemplet
// row with it.
void ProjectFile::setTemplateName(const QString &fileName)
{
    Query q(m_db);
    q.setSql(QStringLiteral("Update Config Set sValue=:s Where Variable=:v"));
    q.setText(QStringLiteral("s"), fileName);
    q.setText(QStringLiteral("v"), QStringLiteral("ProjectTemplet"));
    q.open();
}

// Template name, root node and content index become visible together at the commit; insertRoot's
// own transaction is nested in this one. projectPath is the final name of the project, which need
// not be the file open now: createProject works on a side file and passes the target.
qint64 ProjectFile::makeNew(const QString &templateName, const QString &projectPath)
{
    WriteTransaction transaction(m_db);
    setTemplateName(templateName);
    const qint64 id = insertRoot(projectPath);
    content::update(m_db); // a project made now is indexed from its first record on
    transaction.commit();
    return id;
}

// The root row and the project name field get the same text, so both are written in one
// transaction. Parent 0 stands for no parent, as no row gets that ID: in an empty table without
// history the root becomes max(0, 0, 0) + 1 = 1.
qint64 ProjectFile::insertRoot(const QString &projectPath)
{
    const QString name = projectNameFromPath(projectPath);
    NodeRow root;
    root.sid = nodekind::Root;
    root.pid = QStringLiteral("0");
    root.name = name;
    WriteTransaction transaction(m_db);
    const qint64 id = nextFreeId(0);
    insertNode(id, 0, root);
    setInfoValueByName(ProjectNameField, name);
    transaction.commit();
    return id;
}

// MAX gives one row even for an empty table, with a null in it, so eof does not tell whether there
// are nodes.
qint64 ProjectFile::maxId()
{
    Query q(m_db);
    q.exec(QStringLiteral("Select MAX(ID) as ID From ZLTable"));
    return q.eof() ? 0 : q.fieldInt(QStringLiteral("ID"));
}

// The number changes when another connection commits to the file, not through commits on this one.
// It means something only compared with an earlier value from the same connection.
qint64 ProjectFile::dataVersion()
{
    Query q(m_db);
    q.exec(QStringLiteral("PRAGMA data_version"));
    return q.intAt(0);
}

bool ProjectFile::hasRow(qint64 id)
{
    Query q(m_db);
    q.setSql(QStringLiteral("Select 1 From ZLTable Where ID=:i"));
    q.setInt(QStringLiteral("i"), id);
    q.open();
    return !q.eof();
}

// Direct children only, in ID order and not in NodeIndex order. A whole subtree has to be
// collected level by level.
std::vector<qint64> ProjectFile::childIds(qint64 pid)
{
    std::vector<qint64> ids;
    Query q(m_db);
    q.setSql(QStringLiteral("Select ID From ZLTable Where PID=:p Order By ID"));
    q.setInt(QStringLiteral("p"), pid);
    for (q.open(); !q.eof(); q.next())
        ids.push_back(q.intAt(0));
    return ids;
}

qint64 ProjectFile::rowCount()
{
    Query q(m_db);
    q.exec(QStringLiteral("Select Count(*) as cID from ZLTable"));
    return q.fieldInt(QStringLiteral("cID"));
}

// One NodeRow serves all rows. A visitor may move strings out of it, since every field set here is
// assigned again before the next call, but must not keep the reference.
void ProjectFile::readTree(const std::function<void(NodeRow &)> &visit)
{
    NodeRow row;
    readTreeText([&](const NodeRowText &t) {
        row.id = QString::fromUtf8(t.id);
        row.pid = QString::fromUtf8(t.pid);
        row.sid = QString::fromUtf8(t.sid);
        row.tid = QString::fromUtf8(t.tid);
        row.mbid = QString::fromUtf8(t.mbid);
        row.name = QString::fromUtf8(t.name);
        row.code = QString::fromUtf8(t.code);
        visit(row);
    });
}

// ID order does not put parents before children: a node can be moved under one with a higher ID. A
// visitor building the tree has to cope with a parent it has not met yet.
void ProjectFile::readTreeText(const std::function<void(const NodeRowText &)> &visit)
{
    // Only the columns the tree shows: documents stay on disk. Auto-vacuum's
    // pointer map lets the engine step over a document's pages to reach Code.
    Query q(m_db);
    q.exec(QStringLiteral("Select ID, PID, SID, TID, MBID, Name, Code from ZLTable Order By ID"));
    NodeRowText row;
    while (!q.eof()) {
        row.id = q.utf8At(0);
        row.pid = q.utf8At(1);
        row.sid = q.utf8At(2);
        row.tid = q.utf8At(3);
        row.mbid = q.utf8At(4);
        row.name = q.utf8At(5);
        row.code = q.utf8At(6);
        // The visitor runs before the statement steps on, while the row the fields were taken from
        // is still current. It has to copy what it wants to keep.
        visit(row);
        q.next();
    }
}

void ProjectFile::bindNumberOrText(Query &q, const QString &name, const QString &value)
{
    q.setIntOrText(name, value);
}

namespace {
// Binds what the inserts for nodes, folders and documents have in common. The last two columns,
// GridFile and Code, are left to each caller, because they differ there. The parameter names must
// match those in the callers' SQL.
void bindRow(Query &q, qint64 id, qint64 nodeIndex, const NodeRow &row)
{
    q.setInt(QStringLiteral("i"), id);
    q.setInt(QStringLiteral("a"), nodeIndex);
    ProjectFile::bindNumberOrText(q, QStringLiteral("b"), row.sid);
    ProjectFile::bindNumberOrText(q, QStringLiteral("c"), row.pid);
    q.setText(QStringLiteral("d"), row.tid);
    q.setText(QStringLiteral("e"), row.mbid);
    q.setText(QStringLiteral("f"), row.name);
}
} // namespace

// The journal entry and the row are two writes without a transaction here; a caller that needs
// both or neither opens one, as insertRoot does. The null is GridFile: the node starts without a
// document.
void ProjectFile::insertNode(qint64 id, qint64 nodeIndex, const NodeRow &row)
{
    treejournal::added(m_db, id);
    Query q(m_db);
    q.setSql(QStringLiteral("INSERT INTO ZLTable VALUES(:i,:a,:b,:c,:d,:e,:f,null,:h)"));
    bindRow(q, id, nodeIndex, row);
    q.setText(QStringLiteral("h"), row.code);
    q.open();
}

void ProjectFile::insertFolder(qint64 id, qint64 nodeIndex, const QString &pid, const QString &name)
{
    treejournal::added(m_db, id);
    Query q(m_db);
    q.setSql(QStringLiteral("INSERT INTO ZLTable VALUES(:i,:a,:b,:c,:d,:e,:f,null,:g)"));
    NodeRow row;
    row.sid = nodekind::Folder;
    row.pid = pid;
    row.name = name;
    bindRow(q, id, nodeIndex, row);
    q.setText(QStringLiteral("g"), QString());
    q.open();
}

// The file is opened and its size checked before the transaction begins, so a bad path or an
// oversized file never holds up other writers. Inside it the journal, the row, the bytes, the
// content index and the history note are committed as one; a failure halfway must not leave a row
// filled with zeros.
void ProjectFile::insertDocument(qint64 id, qint64 nodeIndex, const NodeRow &row, const QString &gridFilePath)
{
    // Streamed into the row: an imported file of hundreds of megabytes is
    // never held in memory. Opened without blocking, so that a pipe or a
    // device in its place is refused instead of waited on.
    const int fd = ::open(QFile::encodeName(gridFilePath).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    QFile file;
    struct stat st {};
    // The check is made on the open descriptor, so the file judged is the file read, even if the
    // path changes meanwhile. QFile is given the descriptor last; once that succeeds it closes it,
    // and before that the close below has to.
    if (fd < 0 || ::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || !file.open(fd, QIODevice::ReadOnly, QFile::AutoCloseHandle)) {
        if (fd >= 0)
            ::close(fd);
        throw Error(QStringLiteral("无法读取文件：%1").arg(gridFilePath));
    }
    const qint64 size = qint64(st.st_size);
    if (size > m_db.maxValueBytes())
        throw Error(Query::tooLargeMessage(size, m_db.maxValueBytes()) + QStringLiteral("\n") + gridFilePath);
    WriteTransaction transaction(m_db);
    treejournal::added(m_db, id);
    Query q(m_db);
    // SQLite's incremental blob writing can overwrite bytes but not change a blob's length. The
    // row is therefore inserted first with a blob of zeros of the file's exact size, which is then
    // filled in place.
    q.setSql(QStringLiteral("INSERT INTO ZLTable VALUES(:i,:a,:b,:c,:d,:e,:f,zeroblob(:g),:h)"));
    bindRow(q, id, nodeIndex, row);
    q.setInt(QStringLiteral("g"), size);
    q.setText(QStringLiteral("h"), row.code);
    q.open();
    // ID is the table's rowid.
    m_db.writeBlobFromFile("ZLTable", "GridFile", id, file);
    content::recordFileStored(m_db, id, gridFilePath);
    history::noteMade(m_db, id);
    transaction.commit();
}

// Stores SID 0 and TID "-1", and leaves both GridFile and Code null.
void ProjectFile::insertStatisticsFolder(qint64 id, qint64 nodeIndex, const QString &pid, const QString &name)
{
    Query q(m_db);
    q.setSql(QStringLiteral("INSERT INTO ZLTable VALUES(:x,:a,:b,:c,:d,:e,:f,null,null)"));
    q.setInt(QStringLiteral("x"), id);
    q.setInt(QStringLiteral("a"), nodeIndex);
    q.setInt(QStringLiteral("b"), 0);
    bindNumberOrText(q, QStringLiteral("c"), pid);
    q.setText(QStringLiteral("d"), QStringLiteral("-1"));
    q.setText(QStringLiteral("e"), QString());
    q.setText(QStringLiteral("f"), name);
    q.open();
}

// Both values are passed as text, so a link that is not a number reaches the visitor as it is
// stored. The order of the rows is not defined.
void ProjectFile::readParentLinks(const std::function<void(const QString &id, const QString &pid)> &visit)
{
    Query q(m_db);
    q.exec(QStringLiteral("Select ID, PID from ZLTable"));
    for (; !q.eof(); q.next())
        visit(q.textAt(0), q.textAt(1));
}

// Only PID changes; NodeIndex stays. Nothing here stops a node from being put below its own
// descendant, so the caller has to rule out cycles, and to open a transaction if the moves belong
// together.
void ProjectFile::setParent(const std::vector<qint64> &ids, qint64 pid)
{
    Query q(m_db);
    for (const qint64 id : ids) {
        q.setSql(QStringLiteral("Update ZLTable Set PID=:p Where ID=:i"));
        q.setInt(QStringLiteral("p"), pid);
        q.setInt(QStringLiteral("i"), id);
        q.open();
    }
}

// With lastId 40, highest row 37 and highest ID in the history 52 the result is 53, so a new node
// does not take an ID the history still knows. Nothing is reserved: until the row is inserted, a
// second call gives the same number unless the first result is passed as lastId.
qint64 ProjectFile::nextFreeId(qint64 lastId)
{
    return std::max({lastId, maxId(), history::highestNodeId(m_db)}) + 1;
}

namespace {
// A page whose encryption does not check out comes back from the engine
// (SQLCipher 3) as zeros without an error: only the next page the same read
// fetches fails. So while the document's row is still being read, one more
// page is fetched; a failure there, or fewer bytes than the row's stored
// length, means the bytes just read are not the document.
void requireReadWhole(Connection &db, const Query &q, qint64 id)
{
    // The caller's Select must have length(GridFile) as its second column, and q must still stand
    // on the row.
    const qint64 stored = q.intAt(1);
    const qint64 size = q.fieldBlobSize(QStringLiteral("GridFile"));
    try {
        // A second statement, because running this on q would give up the row being read.
        Query probe(db);
        probe.exec(QStringLiteral("Select count(*) From sqlite_master"));
    } catch (const DatabaseError &e) {
        throw DatabaseError(QStringLiteral("资料（ID %1）已损坏，内容无法完整读出：").arg(id) + e.message(), e.code());
    }
    if (size != stored)
        throw DatabaseError(QStringLiteral("资料（ID %1）已损坏，内容无法完整读出：应有 %2 字节，只读出 %3 字节。")
                                .arg(id)
                                .arg(stored)
                                .arg(size),
                            SQLITE_CORRUPT);
}
} // namespace

// Returns false, with nothing written to path, when the row is gone. The document is checked
// before it is written out, so a damaged one does not reach the file. Passing loadedHash marks a
// load for editing; storeDocument wants that hash back.
bool ProjectFile::readDocument(qint64 id, const QString &path, QByteArray *loadedHash)
{
    Query q(m_db);
    q.setSql(QStringLiteral("Select GridFile, length(GridFile) from ZLTable Where ID=:i"));
    q.setInt(QStringLiteral("i"), id);
    q.open();
    if (q.eof())
        return false;
    requireReadWhole(m_db, q, id);
    q.fieldBlobToFile(QStringLiteral("GridFile"), path);
    // The hash is taken for a null GridFile as well, by the same call storeDocument compares with,
    // so a node without a document can receive its first one.
    if (loadedHash) {
        *loadedHash = q.fieldBlobHash(QStringLiteral("GridFile"));
        // Loaded for a change: its version is packed while the user edits.
        if (!q.isNull(QStringLiteral("GridFile")))
            packAhead(id, *loadedHash, q.fieldBlob(QStringLiteral("GridFile")));
    }
    return true;
}

// A missing row and a row without a document both give empty bytes; storedDocument tells them
// apart.
QByteArray ProjectFile::documentBytes(qint64 id)
{
    return storedDocument(id).bytes;
}

// Three outcomes: no row leaves found false, a null GridFile sets found but not document, and
// anything else sets both. A blob of zero bytes still counts as a document.
ProjectFile::StoredDocument ProjectFile::storedDocument(qint64 id)
{
    Query q(m_db);
    q.setSql(QStringLiteral("Select GridFile, length(GridFile) from ZLTable Where ID=:i"));
    q.setInt(QStringLiteral("i"), id);
    q.open();
    StoredDocument out;
    if (q.eof())
        return out;
    out.found = true;
    out.document = !q.isNull(QStringLiteral("GridFile"));
    if (out.document) {
        requireReadWhole(m_db, q, id);
        out.bytes = q.fieldBlob(QStringLiteral("GridFile"));
    }
    return out;
}

// Replaces the document only if it is still the one loaded. Two windows load hash A; the first
// stores and the row now has hash B; the second still passes A and gets StoreConflict instead of
// overwriting. The returned hash is the loadedHash for the next store.
QByteArray ProjectFile::storeDocument(qint64 id, const QString &filePath, const QByteArray &loadedHash)
{
    const QString gone = RowGoneMessage.arg(id);
    // Checked before the row is touched: a cut save never replaces a whole document.
    saved::requireWhole(filePath);
    // Begun before the comparison, so that no other writer can change the row between the check
    // and the Update.
    WriteTransaction transaction(m_db);
    {
        Query q(m_db);
        q.setSql(QStringLiteral("Select GridFile from ZLTable Where ID=:i"));
        q.setInt(QStringLiteral("i"), id);
        q.open();
        // A document whose row has gone (deleted meanwhile) must not count as stored.
        if (q.eof())
            throw RowGone(gone);
        const QByteArray replaced = q.fieldBlobHash(QStringLiteral("GridFile"));
        if (replaced != loadedHash)
            throw StoreConflict(StoreConflictMessage.arg(id));
        // The version from the bytes just read: the old document is read once.
        if (history::keeping() && !q.isNull(QStringLiteral("GridFile")))
            history::keepReplaced(m_db, id, {q.blobAt(0), replaced}, m_packAhead.get());
    }
    Query q(m_db);
    q.setSql(QStringLiteral("Update ZLTable Set GridFile=:a Where ID=:i"));
    // The hash is made from the very bytes bound to the statement. Reading the file a second time
    // could give a hash that does not belong to what was stored.
    const QByteArray stored = q.setBlobFromFile(QStringLiteral("a"), filePath);
    const QByteArray hash = contentHash(stored);
    q.setInt(QStringLiteral("i"), id);
    q.open();
    if (m_db.changes() == 0)
        throw RowGone(gone);
    content::recordFileStored(m_db, id, filePath);
    transaction.commit();
    // The version just stored is the one the next store replaces, so it is packed now. This waits
    // for the commit: before it, the file might never get this version.
    packAhead(id, hash, stored);
    return hash;
}

// Does nothing while no history is kept. The packer is made on first use and then reused; open
// empties it.
void ProjectFile::packAhead(qint64 id, const QByteArray &hash, const QByteArray &bytes)
{
    if (!history::keeping())
        return;
    if (!m_packAhead)
        m_packAhead = std::make_unique<history::PackAhead>();
    m_packAhead->prepare(id, hash, bytes);
}

// The journal is called first, while the row still has its old name.
void ProjectFile::rename(qint64 id, const QString &name)
{
    treejournal::renamed(m_db, id);
    Query q(m_db);
    q.setSql(QStringLiteral("Update ZLTable Set Name=:n Where ID=:i"));
    q.setText(QStringLiteral("n"), name);
    q.setInt(QStringLiteral("i"), id);
    q.open();
}

// No value means the row is gone, while an empty string is a node whose name is empty.
std::optional<QString> ProjectFile::nodeName(qint64 id)
{
    Query q(m_db);
    q.setSql(QStringLiteral("Select Name From ZLTable Where ID=:i"));
    q.setInt(QStringLiteral("i"), id);
    q.open();
    if (q.eof())
        return std::nullopt;
    return q.fieldText(QStringLiteral("Name"));
}

// The journal is called while the row still has its old parent and position. A vanished row is
// noticed only after that, so on the throw the caller has to abandon its transaction, or the entry
// stays without a move.
void ProjectFile::moveRow(qint64 id, const QString &pid, qint64 nodeIndex)
{
    treejournal::moved(m_db, id);
    Query q(m_db);
    q.setSql(QStringLiteral("Update ZLTable Set PID=:p, NodeIndex=:a Where ID=:i"));
    q.setText(QStringLiteral("p"), pid);
    q.setInt(QStringLiteral("a"), nodeIndex);
    q.setInt(QStringLiteral("i"), id);
    q.open();
    if (m_db.changes() != 1)
        throw Error(QStringLiteral("要移动的节点（ID %1）已被删除。").arg(id));
}

// Deletes one row without keeping it in the recycle bin, unlike deleteRows. Children are not
// looked for.
void ProjectFile::deleteRow(qint64 id)
{
    Query q(m_db);
    q.setSql(QStringLiteral("Delete From ZLTable Where ID=:i"));
    q.setInt(QStringLiteral("i"), id);
    q.open();
    SignerStore::forgetNodes(m_db, {id});
    content::recordsDeleted(m_db, {id});
}

// The recycle bin has to copy the rows before they are deleted, and what it returns goes into the
// journal. Only the IDs given are deleted, so the caller lists descendants itself, and groups the
// steps in a transaction.
void ProjectFile::deleteRows(const QList<qint64> &ids)
{
    treejournal::deleted(m_db, recycle::keep(m_db, ids));
    Query q(m_db);
    q.setSql(QStringLiteral("Delete From ZLTable Where ID=:i"));
    for (const qint64 id : ids) {
        q.setInt(QStringLiteral("i"), id);
        q.open();
    }
    SignerStore::forgetNodes(m_db, ids);
    content::recordsDeleted(m_db, ids);
}

std::vector<InfoField> ProjectFile::shownInfo()
{
    std::vector<InfoField> fields;
    Query q(m_db);
    q.exec(QStringLiteral("Select * from GCInfo Where IsSHow=-1"));
    while (!q.eof()) {
        fields.push_back({q.fieldInt(QStringLiteral("ID")), q.fieldText(QStringLiteral("Name")),
                          q.fieldText(QStringLiteral("Value")), q.fieldText(QStringLiteral("RefFlag")),
                          q.fieldText(QStringLiteral("BookMark"))});
        q.next();
    }
    return fields;
}

// Finds hidden fields too, and gives an empty string for an unknown name. shownInfoValue can tell
// a missing field from an empty one.
QString ProjectFile::infoValue(const QString &name)
{
    Query q(m_db);
    q.setSql(QStringLiteral("Select * from GcInfo where Name=:n"));
    q.setText(QStringLiteral("n"), name);
    q.open();
    return q.eof() ? QString() : q.fieldText(QStringLiteral("Value"));
}

void ProjectFile::setInfo(qint64 id, const QString &value, const QString &refFlag)
{
    Query q(m_db);
    q.setSql(QStringLiteral("Update GcInfo Set Value=:v, RefFlag=:r Where ID=:i"));
    q.setText(QStringLiteral("v"), value);
    bindNumberOrText(q, QStringLiteral("r"), refFlag);
    q.setInt(QStringLiteral("i"), id);
    q.open();
}

// Sets every row with this name and adds none if there is no such row.
void ProjectFile::setInfoValueByName(const QString &name, const QString &value)
{
    Query q(m_db);
    q.setSql(QStringLiteral("Update GCInfo Set Value=:v Where Name=:n"));
    q.setText(QStringLiteral("v"), value);
    q.setText(QStringLiteral("n"), name);
    q.open();
}

// Tests the file on a connection of its own, so an open project is not disturbed. The names are
// compared in lower case and all three must be there. Any cf::Error on the way, such as from a
// wrong key, means no.
bool ProjectFile::isProjectFile(const QString &path)
{
    try {
        Connection db;
        db.setPath(path);
        db.setPassword(Passwords::password(PasswordKind::Project));
        db.connect();
        Query q(db);
        q.exec(QStringLiteral("Select Count(*) as n From sqlite_master Where type='table'"
                              " And lower(name) In ('zltable','gcinfo','config')"));
        return q.fieldInt(QStringLiteral("n")) == 3;
    } catch (const Error &) {
        return false;
    }
}

// value is left as it was when false is returned. If several shown fields share the name, the one
// with the lowest ID counts.
bool ProjectFile::shownInfoValue(const QString &name, QString &value)
{
    Query q(m_db);
    q.setSql(QStringLiteral("Select Value from GCInfo Where IsShow=-1 And Name=:n Order By ID Limit 1"));
    q.setText(QStringLiteral("n"), name);
    q.open();
    if (q.eof())
        return false;
    value = q.fieldText(QStringLiteral("Value"));
    return true;
}

// Takes four bytes off the end, the length of an extension such as .GZL: Bridge.GZL becomes
// Bridge. Which extension it is does not matter here.
QString ProjectFile::projectNameFromPath(const QString &path)
{
    return gbk::chopBytes(QFileInfo(path).fileName(), 4);
}

} // namespace cf
