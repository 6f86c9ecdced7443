#include "project/TableList.h"

#include "base/AppFolder.h"
#include "base/Error.h"
#include "base/FileSystem.h"
#include "base/Gbk.h"

#include <QFile>

namespace cf::tablelist {

QString startFolder() { return AppFolder::userFolder(QStringLiteral("其他资料")); }

QStringList splitLines(const QString &text)
{
    QStringList lines;
    qsizetype start = 0;
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = text[i];
        if (c != QLatin1Char('\r') && c != QLatin1Char('\n'))
            continue;
        lines << text.mid(start, i - start);
        if (c == QLatin1Char('\r') && i + 1 < n && text[i + 1] == QLatin1Char('\n'))
            ++i;
        start = i + 1;
    }
    if (start < n)
        lines << text.mid(start);
    return lines;
}

QStringList read(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        throw Error(QStringLiteral("无法读取文件：%1\n%2").arg(path, fs::systemErrorText(errno)));
    if (f.size() > MaxFileBytes)
        throw Error(QStringLiteral("文件太大，不是表格目录文件：%1").arg(path));
    const QByteArray bytes = f.read(MaxFileBytes + 1);
    if (bytes.size() > MaxFileBytes)
        throw Error(QStringLiteral("文件太大，不是表格目录文件：%1").arg(path));
    if (bytes.contains('\0'))
        throw Error(QStringLiteral("不是表格目录文件（不是文本）：%1").arg(path));
    return splitLines(gbk::decodeText(bytes));
}

void write(const QString &path, const QStringList &lines)
{
    QByteArray bytes;
    for (const QString &line : lines)
        bytes += gbk::encode(line) + "\r\n";
    fs::writeFile(path, bytes);
}

} // namespace cf::tablelist
