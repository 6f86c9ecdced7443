#include "shell/OpenExternal.h"

#include "base/Prompter.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QDir>
#include <QProcess>
#include <QStandardPaths>

namespace cf::shell {

namespace {
UrlOpener &openerSlot()
{
    static UrlOpener opener;
    return opener;
}
// Qt hands the address to xdg-open and counts it opened once that has
// started; whether anything took it only xdg-open's exit code tells (3: no
// program for it, 4: the program failed). So it is run here and its answer
// reported when it comes.
bool desktopOpen(const QUrl &url)
{
    const QString opener = QStandardPaths::findExecutable(QStringLiteral("xdg-open"));
    if (opener.isEmpty())
        return QDesktopServices::openUrl(url);
    auto *process = new QProcess(QCoreApplication::instance());
    process->setStandardOutputFile(QProcess::nullDevice());
    process->setStandardErrorFile(QProcess::nullDevice());
    QObject::connect(process, &QProcess::finished, process, [process, url](int code, QProcess::ExitStatus status) {
        process->deleteLater();
        if (status == QProcess::NormalExit && code != 0)
            prompter().error(openFailedMessage(url), QStringLiteral("提示"));
    });
    process->start(opener, {url.isLocalFile() ? url.toLocalFile() : url.toString(QUrl::FullyEncoded)});
    if (!process->waitForStarted(5000)) {
        process->deleteLater();
        return false;
    }
    return true;
}

} // namespace

void setUrlOpener(UrlOpener opener)
{
    openerSlot() = std::move(opener);
}

QString openFailedMessage(const QUrl &url)
{
    if (url.isLocalFile())
        return QStringLiteral("无法打开文件：\n%1\n\n系统中没有能打开这类文件的程序。请安装相应的程序后再试。")
            .arg(QDir::toNativeSeparators(url.toLocalFile()));
    return QStringLiteral("无法打开网址：\n%1\n\n系统中没有可用的网页浏览器。请安装浏览器，或把网址复制到浏览器中打开。")
        .arg(url.toString());
}

bool openExternally(const QUrl &url)
{
    const UrlOpener &opener = openerSlot();
    const bool opened = opener ? opener(url) : desktopOpen(url);
    if (!opened)
        prompter().error(openFailedMessage(url), QStringLiteral("提示"));
    return opened;
}

} // namespace cf::shell
