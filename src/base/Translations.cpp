#include "base/Translations.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QPointer>
#include <QTranslator>

namespace cf {

namespace {
// Texts of Qt 6 that its Chinese catalogue does not have yet (the file type
// column of the file dialog).
class GapTranslator : public QTranslator
{
public:
    using QTranslator::QTranslator;
    bool isEmpty() const override { return false; }
    QString translate(const char *context, const char *source, const char *, int) const override
    {
        if (qstrcmp(context, "QAbstractFileIconProvider") != 0)
            return {};
        if (qstrcmp(source, "Folder") == 0)
            return QStringLiteral("文件夹");
        if (qstrcmp(source, "Drive") == 0)
            return QStringLiteral("驱动器");
        if (qstrcmp(source, "File") == 0)
            return QStringLiteral("文件");
        if (qstrcmp(source, "%1 File") == 0)
            return QStringLiteral("%1 文件");
        return {};
    }
};
} // namespace

bool installQtTranslations()
{
    static QPointer<QTranslator> installed;
    if (installed)
        return true;
    auto *translator = new QTranslator(QCoreApplication::instance());
    // "qt_zh_CN" pulls in qtbase's file; other modules are not used here.
    const QLocale chinese(QLocale::Chinese, QLocale::China);
    const QString folder = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
    if (!translator->load(chinese, QStringLiteral("qtbase"), QStringLiteral("_"), folder)
        && !translator->load(chinese, QStringLiteral("qt"), QStringLiteral("_"), folder)) {
        delete translator;
        return false;
    }
    // Installed first so that it is asked last, after Qt's own catalogue.
    QCoreApplication::installTranslator(new GapTranslator(translator));
    QCoreApplication::installTranslator(translator);
    installed = translator;
    return true;
}

} // namespace cf
