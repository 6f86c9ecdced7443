#pragma once

#include "Fixtures.h"
#include "base/AppFolder.h"
#include "base/Error.h"
#include "base/WorkDir.h"
#include "data/ProjectFile.h"

#include <QDir>
#include <QFile>
#include <QMap>

namespace cf::test {

// A sample project beside a sample library, in an application folder of its own:
//   1 工程 (root) ─ 2 地基 (folder) ─ 3 检验批 (group) ─ 4 文档A {SGDW}, 5 文档B
//                                  └ 6 文档C (empty GridFile)
// Library lib.GMB: 1 土建 (folder) ─ 2 模板甲 {GCName}, 3 损坏 (not a zlib stream)
struct Sample
{
    QString app, project, work;
    static inline const QString TemplateText = QStringLiteral("模板甲 {GCName}");

    static void writeFile(const QString &path, const QByteArray &bytes)
    {
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
            throw Error(QStringLiteral("cannot write ") + path);
        f.write(bytes);
    }

    // Document texts by row; a test host reads them as text, so UTF-8 is enough.
    void create(const QString &root, const QMap<int, QByteArray> &documents = {
                    {4, QByteArray("文档A {SGDW}")}, {5, QByteArray("文档B")}, {6, QByteArray()}},
                const QByteArray &templateBytes = TemplateText.toUtf8())
    {
        app = root + QStringLiteral("/app");
        work = root + QStringLiteral("/work/");
        QDir().mkpath(app + QStringLiteral("/模板库"));
        QDir().mkpath(work);
        AppFolder::setPath(app);
        WorkDir::setPath(work);
        makeLibrary(app + QStringLiteral("/模板库/lib.GMB"),
                    {{1, 0, QStringLiteral("土建"), 0, QString(), QString(), {}},
                     {2, 1, QStringLiteral("模板甲"), 1, QStringLiteral("T1"), QStringLiteral("010101"),
                      deflateBytes(templateBytes)},
                     {3, 1, QStringLiteral("损坏"), 1, QStringLiteral("T1"), QString(), QByteArray("not zlib")}});

        project = root + QStringLiteral("/样例工程.GZL");
        makeProjectFile(project, standardInfo(), QStringLiteral("lib.GMB"));
        ProjectFile file;
        file.open(project);
        const QString scratch = root + QStringLiteral("/scratch");
        auto node = [&](int id, int pid, const QString &sid, const QString &name) {
            NodeRow r;
            r.id = QString::number(id);
            r.pid = QString::number(pid);
            r.sid = sid;
            r.name = name;
            if (documents.contains(id)) {
                writeFile(scratch, documents.value(id));
                file.insertDocument(id, id - 1, r, scratch);
            } else {
                file.insertNode(id, id - 1, r);
            }
        };
        node(1, 0, QStringLiteral("-1"), QStringLiteral("工程"));
        node(2, 1, QStringLiteral("0"), QStringLiteral("地基"));
        node(3, 2, QStringLiteral("1"), QStringLiteral("检验批"));
        node(4, 3, QStringLiteral("2"), QStringLiteral("文档A"));
        node(5, 3, QStringLiteral("2"), QStringLiteral("文档B"));
        node(6, 2, QStringLiteral("2"), QStringLiteral("文档C"));
        QFile::remove(scratch);
    }

    // The row as stored now, read through a connection of its own.
    QByteArray stored(qint64 id) const
    {
        ProjectFile file;
        file.open(project);
        return file.documentBytes(id);
    }
};

} // namespace cf::test
