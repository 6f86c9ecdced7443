#include "records/GcInfo.h"

#include "base/Error.h"
#include "base/Texts.h"
#include "project/ProjectSession.h"

#include <QFileInfo>

namespace cf {

GcInfo::GcInfo(ProjectSession &session) : m_session(session) {}

void GcInfo::load()
{
    items.clear();
    for (const InfoField &f : m_session.project().shownInfo())
        items.push_back({QString::number(f.id), f.name, f.value, f.refFlag});
}

void GcInfo::loadFrom(const QString &path)
{
    if (!QFileInfo(path).isFile())
        throw Error(QStringLiteral("工程文件不存在：%1").arg(path));
    std::vector<GcInfoItem> changed = items;
    try {
        m_other.openForReading(path);
        for (GcInfoItem &item : changed) {
            QString value;
            if (m_other.shownInfoValue(item.name, value))
                item.value = value;
        }
    } catch (const DatabaseError &e) {
        throw Error(texts::CannotOpenProject.arg(path, e.message()));
    }
    items = std::move(changed);
}

void GcInfo::save()
{
    ProjectFile &project = m_session.project();
    Connection &db = project.connection();
    db.beginTransaction();
    try {
        for (const GcInfoItem &item : items) {
            if (item.value.isEmpty())
                continue;
            project.setInfo(item.id.toLongLong(), item.value,
                            item.refFlag == QLatin1String("-1") ? QStringLiteral("-1") : QStringLiteral("0"));
        }
        db.commit();
    } catch (...) {
        try {
            db.rollback();
        } catch (...) {
        }
        throw;
    }
    m_session.BuildInfoLists();
}

} // namespace cf
