#include "records/GcInfo.h"

#include "base/Error.h"
#include "project/ProjectSession.h"

#include <QFileInfo>

#include <algorithm>

namespace cf {

GcInfo::GcInfo(ProjectSession &session) : m_session(session) {}

void GcInfo::load()
{
    items.clear();
    for (const InfoField &f : m_session.project().shownInfo())
        items.push_back({QString::number(f.id), f.name, f.value, f.refFlag});
    m_loaded = items;
}

void GcInfo::loadFrom(const QString &path)
{
    if (!QFileInfo(path).isFile())
        throw Error(QStringLiteral("工程文件不存在：%1").arg(path));
    std::vector<GcInfoItem> changed = items;
    try {
        m_other.openForReading(path);
        for (GcInfoItem &item : changed) {
            // An empty value is one the other project never filled: ours stays.
            QString value;
            if (m_other.shownInfoValue(item.name, value) && !value.isEmpty())
                item.value = value;
        }
    } catch (const DatabaseError &e) {
        // Its message names the file and says what is wrong with it.
        throw Error(e.message());
    }
    items = std::move(changed);
}

namespace {
QString flagOf(const QString &refFlag)
{
    return refFlag == QLatin1String("-1") ? QStringLiteral("-1") : QStringLiteral("0");
}
} // namespace

void GcInfo::save()
{
    ProjectFile &project = m_session.project();
    {
        WriteTransaction transaction(project.connection());
        std::vector<InfoField> now;
        bool read = false;
        for (size_t i = 0; i < items.size(); ++i) {
            const GcInfoItem &item = items[i];
            const GcInfoItem *loaded = i < m_loaded.size() && m_loaded[i].id == item.id ? &m_loaded[i] : nullptr;
            const QString flag = flagOf(item.refFlag);
            if (loaded && loaded->value == item.value && flagOf(loaded->refFlag) == flag)
                continue;
            if (loaded) {
                // Only over what was shown: another writer's change is not overwritten.
                if (!read) {
                    now = project.shownInfo();
                    read = true;
                }
                const auto it = std::find_if(now.begin(), now.end(),
                                             [&](const InfoField &f) { return QString::number(f.id) == item.id; });
                if (it == now.end() || it->value != loaded->value || flagOf(it->refFlag) != flagOf(loaded->refFlag))
                    throw Error(QStringLiteral("工程信息“%1”已被另一处修改，没有保存。请重新打开工程概况后再改。")
                                    .arg(item.name));
            }
            project.setInfo(item.id.toLongLong(), item.value, flag);
        }
        transaction.commit();
    }
    m_loaded = items;
    m_session.buildInfoLists();
}

} // namespace cf
