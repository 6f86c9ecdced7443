#pragma once

#include "base/AppFolder.h"
#include "data/ProjectFile.h"

#include <QFile>

namespace cf::test {

// The application's seed file at path, naming the sample library, with its root
// (ID 1) written inside a write transaction that is left open for the caller's rows.
inline void seedProject(ProjectFile &pf, const QString &path)
{
    QFile::copy(AppFolder::file(QStringLiteral("模板库/StandardFile.GDB")), path);
    QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    pf.open(path);
    pf.setTemplateName(QStringLiteral("建筑工程.GMB"));
    pf.connection().beginTransaction();
    NodeRow root;
    root.pid = QStringLiteral("0");
    root.sid = QStringLiteral("-1");
    root.name = QStringLiteral("工程");
    pf.insertNode(1, 0, root);
}

} // namespace cf::test
