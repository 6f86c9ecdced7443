#pragma once

// Small real databases for tests: encrypted with the real passwords, laid out
// as the program expects.
#include "data/Database.h"
#include "data/Inflate.h"
#include "data/Passwords.h"
#include "data/ProjectFile.h"
#include "data/Schema.h"

#include <QFile>
#include <QString>
#include <QStringList>

namespace cf::test {

struct InfoRow
{
    QString name, value;
    int refFlag = 0;
    QString bookMark;
    int isShow = -1;
};

// A seed-like project file at path: empty ZLTable, the given GCInfo rows and
// Config "ProjectTemplet" = templateName.
inline void makeProjectFile(const QString &path, const QList<InfoRow> &info = {},
                            const QString &templateName = QString())
{
    Connection::createEmpty(path, Passwords::password(PasswordKind::Project));
    Connection db;
    db.setPath(path);
    db.setPassword(Passwords::password(PasswordKind::Project));
    db.connect();
    schema::createProjectTables(db);
    Query q(db);
    q.setSql(QStringLiteral("INSERT INTO Config VALUES(:v,:s)"));
    q.setText(QStringLiteral("v"), QStringLiteral("ProjectTemplet"));
    q.setText(QStringLiteral("s"), templateName);
    q.open();
    int id = 0;
    for (const InfoRow &r : info) {
        q.setSql(QStringLiteral("INSERT INTO GCInfo VALUES(:i,:n,:v,:s,:r,:b)"));
        q.setInt(QStringLiteral("i"), ++id);
        q.setText(QStringLiteral("n"), r.name);
        q.setText(QStringLiteral("v"), r.value);
        q.setInt(QStringLiteral("s"), r.isShow);
        q.setInt(QStringLiteral("r"), r.refFlag);
        q.setText(QStringLiteral("b"), r.bookMark);
        q.open();
    }
}

inline QList<InfoRow> standardInfo()
{
    return {{QStringLiteral("工程名称"), QString(), -1, QStringLiteral("GCName")},
            {QStringLiteral("监理单位"), QStringLiteral("某监理公司"), 0, QStringLiteral("JLDW")},
            {QStringLiteral("施工单位"), QStringLiteral("某建设集团"), -1, QStringLiteral("SGDW")},
            {QStringLiteral("内部备注"), QStringLiteral("隐藏"), -1, QStringLiteral("Hidden"), 0}};
}

struct TemplateSpec
{
    qint64 id, parentId;
    QString name;
    int sid;
    QString typeId, code;
    QByteArray stream; // stored GridFile (already compressed), empty for none
};

// A library at path with the given rows (stored in list order) and code tables.
inline void makeLibrary(const QString &path, const QList<TemplateSpec> &rows,
                        const QList<QStringList> &codes = {}) // {table, code, name}
{
    Connection::createEmpty(path, Passwords::password(PasswordKind::Library));
    Connection db;
    db.setPath(path);
    db.setPassword(Passwords::password(PasswordKind::Library));
    db.connect();
    schema::createLibraryTables(db);
    db.beginTransaction();
    Query q(db);
    for (const TemplateSpec &t : rows) {
        q.setSql(QStringLiteral("INSERT INTO Templet VALUES(:i,:p,:n,:s,:t,:c,:g)"));
        q.setInt(QStringLiteral("i"), t.id);
        q.setInt(QStringLiteral("p"), t.parentId);
        q.setText(QStringLiteral("n"), t.name);
        q.setInt(QStringLiteral("s"), t.sid);
        q.setText(QStringLiteral("t"), t.typeId);
        q.setText(QStringLiteral("c"), t.code);
        if (t.stream.isEmpty())
            q.setNull(QStringLiteral("g"));
        else
            q.setBlob(QStringLiteral("g"), t.stream);
        q.open();
    }
    for (const QStringList &c : codes) {
        q.setSql(QStringLiteral("INSERT INTO %1 VALUES(:c,:n)").arg(c[0]));
        q.setText(QStringLiteral("c"), c[1]);
        q.setText(QStringLiteral("n"), c[2]);
        q.open();
    }
    db.commit();
}

// A small project at path whose documents hold storedBytes: root 1; 2 folder
// 基础 { 3 document 记录A }; 7 group 土方开挖 { 8 document 1#楼 }. The gap
// before 7 shows that new IDs continue above MAX(ID).
inline QString makeSmallProject(const QString &path, const QByteArray &storedBytes = "stored")
{
    makeProjectFile(path, standardInfo());
    const QString doc = path + QStringLiteral(".stored.bin");
    QFile f(doc);
    if (!f.open(QIODevice::WriteOnly) || f.write(storedBytes) != storedBytes.size() || !f.flush())
        throw Error(QStringLiteral("cannot write ") + doc);
    f.close();
    ProjectFile pf;
    pf.open(path);
    auto node = [](const char *pid, const char *sid, const QString &name, const QString &tid = {},
                   const QString &mbid = {}, const QString &code = {}) {
        return NodeRow {QString(), QString::fromLatin1(pid), QString::fromLatin1(sid), tid, mbid, name, code};
    };
    pf.insertNode(1, 0, node("0", "-1", QStringLiteral("工程")));
    pf.insertFolder(2, 1, QStringLiteral("1"), QStringLiteral("基础"));
    pf.insertDocument(3, 2, node("2", "2", QStringLiteral("记录A")), doc);
    pf.insertNode(7, 3, node("1", "1", QStringLiteral("土方开挖"), QStringLiteral("T01"), QStringLiteral("5"),
                             QStringLiteral("010201")));
    pf.insertDocument(8, 4, node("7", "2", QStringLiteral("1#楼"), QStringLiteral("T01"), QStringLiteral("5"),
                                 QStringLiteral("010201")), doc);
    QFile::remove(doc);
    return path;
}

} // namespace cf::test
