#include "document/OfficeProfile.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QSaveFile>

namespace cf::officeprofile {

namespace {

QString settingsFile(const QString &profileDir)
{
    return profileDir + QStringLiteral("/user/registrymodifications.xcu");
}

// One item as the office writes it: on a line of its own.
const QRegularExpression &localeItem()
{
    static const QRegularExpression re(
        QStringLiteral("<item oor:path=\"/org\\.openoffice\\.Setup/L10N\">\\s*<prop oor:name=\"ooLocale\"[^>]*>"
                       "\\s*<value>([^<]*)</value>\\s*</prop>\\s*</item>\\n?"));
    return re;
}

const QString Header = QStringLiteral(
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
    "<oor:items xmlns:oor=\"http://openoffice.org/2001/registry\" xmlns:xs=\"http://www.w3.org/2001/XMLSchema\" "
    "xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\">\n");
const QString Footer = QStringLiteral("</oor:items>\n");

} // namespace

QString uiLocale(const QString &profileDir)
{
    QFile file(settingsFile(profileDir));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QRegularExpressionMatch m = localeItem().match(QString::fromUtf8(file.readAll()));
    return m.hasMatch() ? m.captured(1) : QString();
}

bool setUiLocale(const QString &profileDir, const QString &locale)
{
    const QString path = settingsFile(profileDir);
    QString text;
    {
        QFile file(path);
        if (file.open(QIODevice::ReadOnly))
            text = QString::fromUtf8(file.readAll());
    }
    const QRegularExpressionMatch m = localeItem().match(text);
    if (m.hasMatch() && m.captured(1) == locale && !localeItem().match(text, m.capturedEnd()).hasMatch())
        return true;
    text.remove(localeItem());
    // A file without its closing tag is not one the office can read: start anew.
    const qsizetype end = text.lastIndexOf(QStringLiteral("</oor:items>"));
    if (end < 0)
        text = Header + Footer;
    const QString item = QStringLiteral("<item oor:path=\"/org.openoffice.Setup/L10N\"><prop oor:name=\"ooLocale\" "
                                        "oor:op=\"fuse\"><value>%1</value></prop></item>\n")
                             .arg(locale.toHtmlEscaped());
    text.insert(text.lastIndexOf(QStringLiteral("</oor:items>")), item);

    if (!QDir().mkpath(profileDir + QStringLiteral("/user")))
        return false;
    QSaveFile out(path);
    if (!out.open(QIODevice::WriteOnly))
        return false;
    out.write(text.toUtf8());
    return out.commit();
}

} // namespace cf::officeprofile
