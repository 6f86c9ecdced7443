#include "document/OfficeProfile.h"

#include <com/sun/star/beans/XPropertySet.hpp>
#include <com/sun/star/configuration/theDefaultProvider.hpp>
#include <com/sun/star/container/XNameAccess.hpp>
#include <com/sun/star/container/XNameContainer.hpp>
#include <com/sun/star/lang/XSingleServiceFactory.hpp>
#include <com/sun/star/lang/XMultiServiceFactory.hpp>
#include <com/sun/star/util/XChangesBatch.hpp>

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QSaveFile>
#include <QUrl>

namespace cf::officeprofile {

namespace {

QString settingsFile(const QString &profileDir)
{
    return profileDir + QStringLiteral("/user/registrymodifications.xcu");
}

// The user's choice of interface language (the office's Options dialog writes
// it); the office works out org.openoffice.Setup/L10N ooLocale from it at
// each start.
const QString LocalePath = QStringLiteral("/org.openoffice.Office.Linguistic/General");
const QString LocaleProp = QStringLiteral("UILocale");

// One item as the office writes it: on a line of its own.
QRegularExpression itemPattern(const QString &path, const QString &name)
{
    return QRegularExpression(QStringLiteral("<item oor:path=\"%1\">\\s*<prop oor:name=\"%2\"[^>]*>"
                                             "\\s*<value>([^<]*)</value>\\s*</prop>\\s*</item>\\n?")
                                  .arg(QRegularExpression::escape(path), QRegularExpression::escape(name)));
}

const QRegularExpression &localeItem()
{
    static const QRegularExpression re = itemPattern(LocalePath, LocaleProp);
    return re;
}

const QString Header = QStringLiteral(
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
    "<oor:items xmlns:oor=\"http://openoffice.org/2001/registry\" xmlns:xs=\"http://www.w3.org/2001/XMLSchema\" "
    "xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\">\n");
const QString Footer = QStringLiteral("</oor:items>\n");

} // namespace

QString setting(const QString &profileDir, const QString &path, const QString &name)
{
    QFile file(settingsFile(profileDir));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QRegularExpressionMatch m = itemPattern(path, name).match(QString::fromUtf8(file.readAll()));
    return m.hasMatch() ? m.captured(1) : QString();
}

QString profileUiLocale(const QString &profileDir)
{
    return setting(profileDir, LocalePath, LocaleProp);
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
    const QString item = QStringLiteral("<item oor:path=\"%1\"><prop oor:name=\"%2\" oor:op=\"fuse\">"
                                        "<value>%3</value></prop></item>\n")
                             .arg(LocalePath, LocaleProp, locale.toHtmlEscaped());
    text.insert(text.lastIndexOf(QStringLiteral("</oor:items>")), item);

    if (!QDir().mkpath(profileDir + QStringLiteral("/user")))
        return false;
    QSaveFile out(path);
    if (!out.open(QIODevice::WriteOnly))
        return false;
    out.write(text.toUtf8());
    return out.commit();
}

namespace {

css::uno::Reference<css::uno::XInterface> updateAccess(const css::uno::Reference<css::uno::XComponentContext> &office,
                                                      const QString &path)
{
    using namespace cf::uno;
    css::uno::Reference<css::lang::XMultiServiceFactory> provider = css::configuration::theDefaultProvider::get(office);
    css::uno::Sequence<css::uno::Any> args(1);
    args.getArray()[0] <<= prop("nodepath", css::uno::Any(ou(path)));
    return provider->createInstanceWithArguments(OUString("com.sun.star.configuration.ConfigurationUpdateAccess"), args);
}

void commit(const css::uno::Reference<css::uno::XInterface> &node)
{
    css::uno::Reference<css::util::XChangesBatch>(node, css::uno::UNO_QUERY_THROW)->commitChanges();
}

} // namespace

bool setUiLocale(const css::uno::Reference<css::uno::XComponentContext> &office, const QString &locale)
{
    using namespace cf::uno;
    try {
        const css::uno::Reference<css::beans::XPropertySet> node(updateAccess(office, LocalePath), css::uno::UNO_QUERY_THROW);
        if (getProp<OUString>(node, "UILocale") == ou(locale))
            return true;
        setProp(node, "UILocale", ou(locale));
        commit(node);
        return true;
    } catch (const css::uno::Exception &) {
        return false;
    }
}

namespace {

using namespace cf::uno;

// True when it was on.
bool switchOff(const css::uno::Reference<css::beans::XPropertySet> &node, const char *name)
{
    if (!getProp<bool>(node, name))
        return false;
    setProp(node, name, false);
    return true;
}

// The element of a set of window states shown no more, made when the set has
// none of that name; true when anything changed.
bool hideElement(const css::uno::Reference<css::uno::XInterface> &set, const OUString &name)
{
    const css::uno::Reference<css::container::XNameAccess> elements(set, css::uno::UNO_QUERY_THROW);
    if (elements->hasByName(name)) {
        const css::uno::Reference<css::beans::XPropertySet> state(elements->getByName(name), css::uno::UNO_QUERY);
        return state.is() && switchOff(state, "Visible");
    }
    const css::uno::Reference<css::beans::XPropertySet> state(
        css::uno::Reference<css::lang::XSingleServiceFactory>(set, css::uno::UNO_QUERY_THROW)->createInstance(),
        css::uno::UNO_QUERY_THROW);
    setProp(state, "Visible", false);
    css::uno::Reference<css::container::XNameContainer>(set, css::uno::UNO_QUERY_THROW)->insertByName(name, css::uno::Any(state));
    return true;
}

} // namespace

bool hideWriterChrome(const css::uno::Reference<css::uno::XComponentContext> &office)
{
    using namespace cf::uno;
    try {
        const css::uno::Reference<css::beans::XPropertySet> window(
            updateAccess(office, QStringLiteral("/org.openoffice.Office.Writer/Layout/Window")), css::uno::UNO_QUERY_THROW);
        // Each view is born as the panel shows it: a setting changed after the
        // load makes the office lay the view out and paint it once more.
        if (switchOff(window, "ShowRulers") | switchOff(window, "HorizontalRuler") | switchOff(window, "VerticalRuler"))
            commit(window);
        const css::uno::Reference<css::beans::XPropertySet> marks(
            updateAccess(office, QStringLiteral("/org.openoffice.Office.Writer/Content/NonprintingCharacter")),
            css::uno::UNO_QUERY_THROW);
        if (switchOff(marks, "ParagraphEnd"))
            commit(marks);

        // Every toolbar that is on is built again for each new frame; the
        // status bar has no state of its own until one is made.
        const css::uno::Reference<css::uno::XInterface> states = updateAccess(
            office, QStringLiteral("/org.openoffice.Office.UI.WriterWindowState/UIElements/States"));
        bool changed = false;
        for (const OUString &name : css::uno::Reference<css::container::XNameAccess>(states, css::uno::UNO_QUERY_THROW)
                                        ->getElementNames())
            if (name.startsWith("private:resource/toolbar/"))
                changed |= hideElement(states, name);
        changed |= hideElement(states, OUString("private:resource/statusbar/statusbar"));
        if (changed)
            commit(states);

        // Writer's sidebar (child window 10336) starts hidden: shown, each new
        // view builds its decks before we can hide it.
        const css::uno::Reference<css::uno::XInterface> windows
            = updateAccess(office, QStringLiteral("/org.openoffice.Office.Views/Windows"));
        if (hideElement(windows, OUString("swriter/10336")))
            commit(windows);
        return true;
    } catch (const css::uno::Exception &) {
        return false;
    }
}

bool quietWriter(const css::uno::Reference<css::uno::XComponentContext> &office, const QString &helpPage)
{
    using namespace cf::uno;
    try {
        // Autoformat while typing makes a numbered list of "1." and a table or
        // border of dashes; a form is filled in, not formatted.
        const css::uno::Reference<css::beans::XPropertySet> typing(
            updateAccess(office, QStringLiteral("/org.openoffice.Office.Writer/AutoFunction/Format/ByInput")),
            css::uno::UNO_QUERY_THROW);
        if (switchOff(typing, "Enable") | switchOff(typing, "ChangeToTable") | switchOff(typing, "ChangeToBorders"))
            commit(typing);
        const css::uno::Reference<css::beans::XPropertySet> numbering(
            updateAccess(office, QStringLiteral("/org.openoffice.Office.Writer/AutoFunction/Format/ByInput/ApplyNumbering")),
            css::uno::UNO_QUERY_THROW);
        if (switchOff(numbering, "Enable"))
            commit(numbering);

        // Unset, Writer's unit follows the system's locale (inches under en-US).
        constexpr sal_Int32 Centimetre = 2; // FieldUnit::CM
        const css::uno::Reference<css::beans::XPropertySet> other(
            updateAccess(office, QStringLiteral("/org.openoffice.Office.Writer/Layout/Other")), css::uno::UNO_QUERY_THROW);
        sal_Int32 unit = -1;
        other->getPropertyValue(OUString("MeasureUnit")) >>= unit;
        if (unit != Centimetre) {
            setProp(other, "MeasureUnit", Centimetre);
            commit(other);
        }

        // Without the box the office opens HelpRootURL + "Target=..." in the
        // browser: our page, the office's target as its fragment.
        const css::uno::Reference<css::beans::XPropertySet> help(
            updateAccess(office, QStringLiteral("/org.openoffice.Office.Common/Help")), css::uno::UNO_QUERY_THROW);
        const OUString root = ou(QUrl::fromLocalFile(helpPage).toString(QUrl::FullyEncoded) + QLatin1Char('#'));
        const bool box = switchOff(help, "BuiltInHelpNotInstalledPopUp");
        if (getProp<OUString>(help, "HelpRootURL") != root) {
            setProp(help, "HelpRootURL", root);
            commit(help);
        } else if (box) {
            commit(help);
        }
        return true;
    } catch (const css::uno::Exception &) {
        return false;
    }
}

} // namespace cf::officeprofile
