#pragma once

#include "data/ProjectFile.h"

#include <QString>
#include <vector>

namespace cf {

class ProjectSession;

// One row of 工程概况 as the dialog shows it; every cell is text, the flag "-1" or "0".
struct GcInfoItem
{
    QString id, name, value, refFlag;
};

// The state and the commands of 工程概况 without widgets: the shown fields of
// the open project, values taken from another project file, and the save.
class GcInfo
{
public:
    static inline const QString ImportedMessage = QStringLiteral("导入工程概况成功！");

    explicit GcInfo(ProjectSession &session);

    std::vector<GcInfoItem> items;

    // FormCreate: the GCInfo rows with IsShow -1, in query order.
    void load();
    // loadInfoFile after the file dialog: every item whose name the other
    // file has among its shown fields takes that value (the first such row);
    // the flags stay. The other file is read on a connection of its own. A
    // file that cannot be read as a project file throws, the items unchanged.
    void loadFrom(const QString &path);
    // storeInfo: the items whose value or flag differ from what load() read,
    // an emptied value included, in one transaction (rolled back on failure);
    // then the session's bookmark lists are rebuilt. A field that another
    // writer changed since load() is refused, and nothing is written.
    void save();

private:
    ProjectSession &m_session;
    ProjectFile m_other;
    std::vector<GcInfoItem> m_loaded;
};

} // namespace cf
