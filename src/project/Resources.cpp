#include "project/Resources.h"

#include <QtGlobal>

static void initCfResources()
{
    Q_INIT_RESOURCE(resources);
}

namespace cf {
void initResources()
{
    initCfResources();
    TreeModel::setDecoration([](NodeImage image) { return QVariant(nodeIcon(image)); });
}

QIcon nodeIcon(NodeImage image)
{
    static const char *files[] = {"root", "folder", "folder-open", "template", "document",
                                  "group", "record-division", "record-subdivision", "record-subitem"};
    const int i = int(image);
    if (i < 0 || i > 8)
        return {};
    static QIcon cache[9];
    if (cache[i].isNull())
        cache[i] = QIcon(QStringLiteral(":/icons/%1.svg").arg(QLatin1String(files[i])));
    return cache[i];
}
} // namespace cf
