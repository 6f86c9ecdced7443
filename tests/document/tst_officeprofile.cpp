// The office's own windows in Chinese: the private profile's interface
// locale, written before the office starts and kept by it.
#include "OfficeFixture.h"
#include "TestGuard.h"

#include "document/OfficeProfile.h"
#include "document/UnoSupport.h"

#include <com/sun/star/beans/XPropertySet.hpp>
#include <com/sun/star/configuration/theDefaultProvider.hpp>
#include <com/sun/star/container/XNameAccess.hpp>
#include <com/sun/star/lang/XMultiServiceFactory.hpp>

#include <QtTest>

using namespace cf;
using namespace cf::test;

namespace {
QString settings(const QString &profile)
{
    return profile + QStringLiteral("/user/registrymodifications.xcu");
}
QString read(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}
} // namespace

class TestOfficeProfile : public QObject
{
    Q_OBJECT
private slots:
    void writesTheLocale_data();
    void writesTheLocale();
    void officeKeepsIt();
};

void TestOfficeProfile::writesTheLocale_data()
{
    const QString head = QStringLiteral(
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<oor:items xmlns:oor=\"http://openoffice.org/2001/registry\">\n");
    const QString other = QStringLiteral("<item oor:path=\"/org.openoffice.Office.Common/Misc\"><prop oor:name=\"FirstRun\" "
                                         "oor:op=\"fuse\"><value>false</value></prop></item>\n");
    const QString english = QStringLiteral("<item oor:path=\"/org.openoffice.Office.Linguistic/General\"><prop "
                                           "oor:name=\"UILocale\" oor:op=\"fuse\"><value>en-US</value></prop></item>\n");
    QTest::addColumn<QString>("before"); // empty: no file
    QTest::addColumn<bool>("keepsOther");
    QTest::newRow("new profile") << QString() << false;
    QTest::newRow("other settings stay") << head + other + QStringLiteral("</oor:items>\n") << true;
    QTest::newRow("English replaced") << head + english + other + QStringLiteral("</oor:items>\n") << true;
    QTest::newRow("damaged file") << QStringLiteral("<oor:items") << false;
}

void TestOfficeProfile::writesTheLocale()
CF_TRY {
    QFETCH(QString, before);
    QFETCH(bool, keepsOther);
    QTemporaryDir profile;
    if (!before.isEmpty()) {
        QVERIFY(QDir().mkpath(profile.filePath(QStringLiteral("user"))));
        QVERIFY(writeFile(settings(profile.path()), before.toUtf8()));
    }
    QVERIFY(officeprofile::setUiLocale(profile.path(), QStringLiteral("zh-CN")));
    const QString after = read(settings(profile.path()));
    QCOMPARE(officeprofile::profileUiLocale(profile.path()), QStringLiteral("zh-CN"));
    QCOMPARE(after.count(QStringLiteral("UILocale")), 1);
    QVERIFY(!after.contains(QStringLiteral("en-US")));
    QVERIFY(after.trimmed().endsWith(QStringLiteral("</oor:items>")));
    QCOMPARE(after.contains(QStringLiteral("FirstRun")), keepsOther);
    // The document language is not the program's to change.
    QVERIFY(!after.contains(QStringLiteral("ooSetupSystemLocale")));
    QVERIFY(!after.contains(QStringLiteral("DefaultLocale")));

    // Already so: the file is left alone.
    const QDateTime written = QFileInfo(settings(profile.path())).lastModified();
    QTest::qWait(20);
    QVERIFY(officeprofile::setUiLocale(profile.path(), QStringLiteral("zh-CN")));
    QCOMPARE(read(settings(profile.path())), after);
    QCOMPARE(QFileInfo(settings(profile.path())).lastModified(), written);
}
CF_TEST_GUARD

void TestOfficeProfile::officeKeepsIt()
CF_TRY {
    // A new profile: the office's first start makes it (and starts again).
    QTemporaryDir profile;
    {
        OfficeProcess::Options options;
        options.profileDir = profile.path();
        OfficeProcess office(options);
        QVERIFY2(office.waitUntilReady(120000), qPrintable(office.errorString()));
        // Writer's toolbars, status bar, sidebar and rulers are off in the
        // running office: none is built for a frame that never shows them.
        const auto node = [&](const char *path) {
            css::uno::Sequence<css::uno::Any> args(1);
            args.getArray()[0] <<= uno::prop("nodepath", css::uno::Any(rtl::OUString::createFromAscii(path)));
            return css::configuration::theDefaultProvider::get(office.context())
                ->createInstanceWithArguments(rtl::OUString("com.sun.star.configuration.ConfigurationAccess"), args);
        };
        const css::uno::Reference<css::beans::XPropertySet> window(node("/org.openoffice.Office.Writer/Layout/Window"),
                                                                   css::uno::UNO_QUERY_THROW);
        QVERIFY(!uno::getProp<bool>(window, "HorizontalRuler"));
        QVERIFY(!uno::getProp<bool>(window, "VerticalRuler"));
        const css::uno::Reference<css::container::XNameAccess> states(
            node("/org.openoffice.Office.UI.WriterWindowState/UIElements/States"), css::uno::UNO_QUERY_THROW);
        int toolbars = 0;
        for (const rtl::OUString &name : states->getElementNames()) {
            if (!name.startsWith("private:resource/toolbar/"))
                continue;
            ++toolbars;
            const css::uno::Reference<css::beans::XPropertySet> state(states->getByName(name), css::uno::UNO_QUERY_THROW);
            QVERIFY2(!uno::getProp<bool>(state, "Visible"), qPrintable(uno::qs(name)));
        }
        QVERIFY(toolbars > 10);
        const css::uno::Reference<css::beans::XPropertySet> statusBar(
            states->getByName(rtl::OUString("private:resource/statusbar/statusbar")), css::uno::UNO_QUERY_THROW);
        QVERIFY(!uno::getProp<bool>(statusBar, "Visible"));
        const css::uno::Reference<css::container::XNameAccess> windows(node("/org.openoffice.Office.Views/Windows"),
                                                                       css::uno::UNO_QUERY_THROW);
        const css::uno::Reference<css::beans::XPropertySet> sidebar(windows->getByName(rtl::OUString("swriter/10336")),
                                                                    css::uno::UNO_QUERY_THROW);
        QVERIFY(!uno::getProp<bool>(sidebar, "Visible"));

        // The office's own habits stay out of the forms: no list made of a
        // 编号 line while typing, centimetres in page set-up whatever the
        // system's locale, and help that leads to the program's own page
        // instead of the office's "help not installed" box.
        const css::uno::Reference<css::beans::XPropertySet> typing(
            node("/org.openoffice.Office.Writer/AutoFunction/Format/ByInput"), css::uno::UNO_QUERY_THROW);
        QVERIFY(!uno::getProp<bool>(typing, "Enable"));
        const css::uno::Reference<css::beans::XPropertySet> numbering(
            node("/org.openoffice.Office.Writer/AutoFunction/Format/ByInput/ApplyNumbering"), css::uno::UNO_QUERY_THROW);
        QVERIFY(!uno::getProp<bool>(numbering, "Enable"));
        const css::uno::Reference<css::beans::XPropertySet> other(node("/org.openoffice.Office.Writer/Layout/Other"),
                                                                  css::uno::UNO_QUERY_THROW);
        QCOMPARE(uno::getProp<sal_Int32>(other, "MeasureUnit"), 2); // FieldUnit::CM
        const css::uno::Reference<css::beans::XPropertySet> help(node("/org.openoffice.Office.Common/Help"),
                                                                 css::uno::UNO_QUERY_THROW);
        QVERIFY(!uno::getProp<bool>(help, "BuiltInHelpNotInstalledPopUp"));
        QVERIFY2(uno::qs(uno::getProp<rtl::OUString>(help, "HelpRootURL")).startsWith(QStringLiteral("file:///")),
                 qPrintable(uno::qs(uno::getProp<rtl::OUString>(help, "HelpRootURL"))));
    } // ended the way the office writes its settings back
    QVERIFY2(officeprofile::profileUiLocale(profile.path()) == QStringLiteral("zh-CN"), qPrintable(read(settings(profile.path()))));
    // The language the office did show its windows in.
    QCOMPARE(officeprofile::setting(profile.path(), QStringLiteral("/org.openoffice.Setup/L10N"), QStringLiteral("ooLocale")),
             QStringLiteral("zh-CN"));
    QVERIFY(read(settings(profile.path())).count(QStringLiteral("<item ")) > 2); // the office's own are there too
}
CF_TEST_GUARD

QTEST_GUILESS_MAIN(TestOfficeProfile)
#include "tst_officeprofile.moc"
