#pragma once

// Small real databases for tests: encrypted with the real passwords, laid out
// as the program expects.
#include "data/Database.h"
#include "data/Inflate.h"
#include "data/Passwords.h"
#include "data/Schema.h"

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

} // namespace cf::test
