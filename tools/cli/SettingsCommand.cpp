// settings: InfoConfig.ini read and changed as the options dialog (选项) does.
#include "Cli.h"

#include "base/AppFolder.h"
#include "base/Error.h"
#include "base/IniFile.h"
#include "base/Settings.h"

#include <QFileInfo>

namespace cf::cli {

namespace {

const QString Usage = QStringLiteral("[KEY [VALUE]] [--json]");
const QString System = QStringLiteral("System");
// The keys of the options dialog; the rest of the file is kept as it is.
const QStringList Writable {QStringLiteral("RefreshInfo"), QStringLiteral("AutoDate"), QStringLiteral("FilePath")};
// Keys and passwords of the files are not shown.
const QString Secret = QStringLiteral("Database");

// "Key" is a key of [System]; "Section.Key" one of another section.
QPair<QString, QString> splitKey(const QString &key)
{
    const qsizetype dot = key.indexOf(QLatin1Char('.'));
    return dot < 0 ? qMakePair(System, key) : qMakePair(key.left(dot), key.mid(dot + 1));
}

int runSettings(const QStringList &argsIn)
{
    QStringList args = argsIn;
    const bool json = takeFlag(args, QStringLiteral("--json"));
    if (args.size() > 2)
        expectArgs(args, 2, QStringLiteral("settings"), Usage);
    IniFile ini(AppSettings::iniPath());
    if (args.isEmpty()) {
        JsonRows rows({QStringLiteral("section"), QStringLiteral("key"), QStringLiteral("value")});
        for (const QString &section : ini.sections()) {
            if (section.compare(Secret, Qt::CaseInsensitive) == 0)
                continue;
            for (const QString &key : ini.keys(section)) {
                if (json)
                    rows.add({section, key, ini.value(section, key)});
                else
                    printRow({section, key, ini.value(section, key)});
            }
        }
        if (json)
            rows.print();
        return 0;
    }
    const auto [section, key] = splitKey(args[0]);
    if (section.compare(Secret, Qt::CaseInsensitive) == 0)
        throw Error(QStringLiteral("[%1] 中是文件的密钥，不显示也不修改").arg(section));
    if (args.size() == 1) {
        if (!ini.contains(section, key))
            throw Error(QStringLiteral("设置中没有 %1").arg(args[0]));
        printLine(ini.value(section, key));
        return 0;
    }
    QString value = args[1];
    if (section != System || !Writable.contains(key))
        throw UsageError(QStringLiteral("只能修改“选项”中的设置：%1").arg(Writable.join(QStringLiteral("、"))));
    if (key != QLatin1String("FilePath") && value != QLatin1String("0") && value != QLatin1String("1"))
        throw UsageError(QStringLiteral("%1 的取值是 0 或 1：%2").arg(key, value));
    if (key == QLatin1String("FilePath") && !QFileInfo(value.trimmed()).isDir())
        throw Error(QStringLiteral("文件夹不存在：%1").arg(value));
    ini.setValue(section, key, value);
    // Where the dialog writes: the user's copy, every other line of the file kept.
    ini.save(AppFolder::writableFile(QStringLiteral("InfoConfig.ini")));
    printLine(value);
    return 0;
}

const Registrar reg({QStringLiteral("settings"), Usage,
                     QStringLiteral("列出、显示或修改程序的设置（InfoConfig.ini，如“选项”对话框）"),
                     QStringLiteral("没有 KEY 时每行一项，制表符分隔：节、键、值（[Database] 中的密钥不列出）。\n"
                                    "KEY 是 [System] 中的键，或“节.键”；只给 KEY 时输出它的值，没有这一项时退出状态为 1。\n"
                                    "KEY VALUE 如“选项”的“确定”：只能改 RefreshInfo、AutoDate（0 或 1）和 FilePath（已有的文件夹），\n"
                                    "写入用户的设置文件，文件中其他各行原样保留。\n"
                                    "--json：一个 JSON 数组，每项一个对象 {section, key, value}。"),
                     runSettings});

} // namespace
} // namespace cf::cli
