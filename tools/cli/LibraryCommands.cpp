// mklib, codes, mkseed: building template libraries and seed files from text sources.
#include "Cli.h"
#include "ProjectAccess.h"

#include "base/Error.h"
#include "data/Database.h"
#include "data/LibraryBuilder.h"
#include "data/TemplateLibrary.h"

#include <QDir>
#include <QFileInfo>

#include <cstdio>

namespace cf::cli {

namespace {

const QString UsageMklib = QStringLiteral("SOURCE_DIR OUT.GMB");
const QString UsageCodes = QStringLiteral("LIBRARY.GMB [--json]");
const QString UsageMkseed = QStringLiteral("SOURCE.csv OUT.GDB");

// A file built for the application folder (模板库/…) may be built before that
// folder is there: it is made, and removed again when the build fails.
class ParentFolder
{
public:
    explicit ParentFolder(const QString &out)
        : m_folder(QFileInfo(out).absolutePath())
    {
        if (QFileInfo::exists(m_folder))
            return;
        if (!QDir().mkpath(m_folder))
            throw Error(QStringLiteral("无法建立文件夹：%1").arg(m_folder));
        m_made = true;
    }
    ~ParentFolder()
    {
        if (m_made && !m_kept)
            QDir().rmdir(m_folder);
    }
    void keep()
    {
        m_kept = true;
        if (m_made)
            std::fprintf(stderr, "%s\n", QStringLiteral("已建立文件夹：%1").arg(m_folder).toLocal8Bit().constData());
    }

private:
    QString m_folder;
    bool m_made = false;
    bool m_kept = false;
};

int runMklib(const QStringList &args)
{
    expectArgs(args, 2, QStringLiteral("mklib"), UsageMklib);
    ParentFolder folder(args[1]);
    const LibraryBuilder::Summary s = LibraryBuilder::buildLibrary(args[0], args[1]);
    folder.keep();
    for (const QString &link : s.skippedLinks)
        std::fprintf(stderr, "%s\n", QStringLiteral("已跳过符号链接：%1").arg(link).toLocal8Bit().constData());
    // The summary goes to stderr so stdout stays free for scripts.
    std::fprintf(stderr, "%s\n",
                 QStringLiteral("%1: %2 个文件夹，%3 个模板；分部 %4，子分部 %5，分项 %6")
                     .arg(args[1]).arg(s.folders).arg(s.templates).arg(s.divisions).arg(s.subDivisions).arg(s.subItems)
                     .toLocal8Bit().constData());
    return 0;
}

int runCodes(const QStringList &args)
{
    const bool json = takeFlag(QStringLiteral("--json"));
    expectArgs(args, 1, QStringLiteral("codes"), UsageCodes);
    const QString path = libraryPath(args[0]);
    TemplateLibrary library;
    // Its messages name the library and say what is wrong with it.
    library.open(path);
    JsonRows rows({QStringLiteral("table"), QStringLiteral("code"), QStringLiteral("name")});
    for (CodeTable table : {CodeTable::Division, CodeTable::SubDivision, CodeTable::SubItem}) {
        const QString name = TemplateLibrary::tableName(table);
        for (const auto &[code, text] : library.codes(table)) {
            if (json)
                rows.add({name, code, text});
            else
                printRow({name, code, text});
        }
    }
    if (json)
        rows.print();
    return 0;
}

int runMkseed(const QStringList &args)
{
    expectArgs(args, 2, QStringLiteral("mkseed"), UsageMkseed);
    ParentFolder folder(args[1]);
    const int rows = LibraryBuilder::buildSeed(args[0], args[1]);
    folder.keep();
    std::fprintf(stderr, "%s\n", QStringLiteral("%1: %2 个工程信息字段").arg(args[1]).arg(rows).toLocal8Bit().constData());
    return 0;
}

const Registrar regMklib(
    {QStringLiteral("mklib"), UsageMklib, QStringLiteral("从文件夹生成模板库（.GMB）"),
     QStringLiteral("子文件夹成为模板文件夹，.doc/.docx/.odt 文件成为模板；名称前的“NN_”决定同级顺序，不进入名称。\n"
                    "根目录下：F_Fb.csv、F_ZFb.csv、F_FX.csv 编码表（UTF-8，每行“编码,名称”），\n"
                    "templates.csv 清单（每行“相对路径,TypeID,Code”，可省略）。\n"
                    "源文件有误时报告文件和行号，不写出任何文件；OUT 只在完整生成后替换。\n"
                    "符号链接不跟随、不存入模板库，在标准错误上列出。"),
     runMklib});
const Registrar regCodes({QStringLiteral("codes"), UsageCodes, QStringLiteral("列出模板库的分部、子分部、分项编码"),
                          QStringLiteral("每行一个编码，制表符分隔：表名（F_Fb、F_ZFb、F_FX）、编码、名称。\n"
                                          "LIBRARY.GMB 也可以是模板库文件夹中的名称。--json：一个 JSON 数组，每个编码一个对象 {table, code, name}。"),
                          runCodes});
const Registrar regMkseed({QStringLiteral("mkseed"), UsageMkseed, QStringLiteral("从工程信息字段表生成工程种子文件"),
                           QStringLiteral("SOURCE.csv 每行一个 GCInfo 字段：Name,Value,IsShow,RefFlag,BookMark（UTF-8）。\n"
                                          "生成的文件含空的 ZLTable、这些字段（ID 从 1 起）和值为空的 ProjectTemplet。"),
                           runMkseed});

} // namespace
} // namespace cf::cli
