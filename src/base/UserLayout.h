#pragma once

#include <QString>

#include <memory>

class QSettings;

namespace cf::userlayout {

// Window sizes, splitters and what each project showed last: the user's own
// settings (~/.config/chengfeng/layout.ini), never the application folder,
// which may be installed and shared.
QString path();
std::unique_ptr<QSettings> open();
// The group of one project file; the same file reached by another path is the same project.
QString projectGroup(const QString &projectPath);

} // namespace cf::userlayout
