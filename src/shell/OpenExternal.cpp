#include "shell/OpenExternal.h"

#include "base/Prompter.h"

#include <QDesktopServices>
#include <QDir>

namespace cf::shell {

namespace {
UrlOpener &openerSlot()
{
    static UrlOpener opener;
    return opener;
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
    const bool opened = opener ? opener(url) : QDesktopServices::openUrl(url);
    if (!opened)
        prompter().error(openFailedMessage(url), QStringLiteral("提示"));
    return opened;
}

} // namespace cf::shell
