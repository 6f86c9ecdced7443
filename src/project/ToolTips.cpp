/*
 * Gives toolbar buttons their tool tips from one fixed table. apply walks the bar's actions and
 * looks up each one's object name there, so the table's keys have to match the names set on the
 * actions. The same table serves both the main window's and the project window's bars.
 */
#include "project/ToolTips.h"

#include <QAction>
#include <QHash>
#include <QToolBar>

namespace cf::tooltips {

namespace {
// Built on the first call and kept for the rest of the run; callers share the one table by
// reference. A renamed action loses its tip without any error, because nothing checks the keys
// against the actions.
const QHash<QString, QString> &tips()
{
    static const QHash<QString, QString> t {
        // The main window's toolbar.
        {QStringLiteral("BtnNew"), QStringLiteral("从模板库新建一个工程文件 (Ctrl+N)")},
        {QStringLiteral("BtnOpen"), QStringLiteral("打开已有的工程文件 (Ctrl+O)")},
        {QStringLiteral("BtnPreview"), QStringLiteral("预览当前表格的打印效果")},
        {QStringLiteral("BtnPrint"), QStringLiteral("打印当前表格")},
        {QStringLiteral("BtnBatchPrint"), QStringLiteral("勾选工程中的表格，一次打印或导出为PDF")},
        {QStringLiteral("BtnVolumes"), QStringLiteral("把工程资料编成案卷：封面、卷内目录、页码和卷内备考表，每卷一个PDF")},
        {QStringLiteral("BtnInfo"), QStringLiteral("填写或修改工程概况（工程名称、各单位等）")},
        {QStringLiteral("BtnFind"), QStringLiteral("按名称在工程目录或模板目录中查找表格")},
        {QStringLiteral("BtnSigners"), QStringLiteral("工程的签名人：姓名、角色、单位和用各自密码加密的签名图片")},
        {QStringLiteral("BtnSign"), QStringLiteral("以签名人的身份在选中的表格上签名，或取消签名")},
        {QStringLiteral("BtnLint"), QStringLiteral("资料检查：列出各份资料还缺什么（未填的栏目、日期，过期的统计等）")},
        {QStringLiteral("BtnTemplate"), QStringLiteral("模板库（暂无功能）")},
        {QStringLiteral("BtnExit"), QStringLiteral("保存当前表格并退出程序")},
        // The project window's table toolbar.
        {QStringLiteral("dxBarClosePreview"), QStringLiteral("结束打印预览，回到编辑 (Esc)")},
        {QStringLiteral("dxBarMBAddGrid"), QStringLiteral("用这张模板在工程中新建表格")},
        {QStringLiteral("dxBarRefGcInfo"), QStringLiteral("把工程信息重新填入当前表格")},
        {QStringLiteral("dxBarWriteDate"), QStringLiteral("在当前表格的各日期栏填入今天的日期")},
        {QStringLiteral("dxBarRandom"), QStringLiteral("在选中的单元格中填入随机数")},
        {QStringLiteral("dxBarPingDing"), QStringLiteral("在表格的评定结论栏填入“合格”")},
        {QStringLiteral("dxBarPingYu"), QStringLiteral("打开评语库，把常用评语插入光标处")},
        {QStringLiteral("ActSign"), QStringLiteral("打开符号窗口，把特殊符号插入光标处")},
        {QStringLiteral("dxBarInsImage"), QStringLiteral("插入来自文件的图片，或截取屏幕上的一块")},
        {QStringLiteral("dxBarSymbols"), QStringLiteral("插入常用的单位和符号")},
        {QStringLiteral("dxBarTexts"), QStringLiteral("插入常用的检查结论文字")},
        {QStringLiteral("dxBarMRUListStand"), QStringLiteral("插入执行的标准名称及编号")},
        {QStringLiteral("dxBarWordFunctions"), QStringLiteral("查找、字体、段落、边框、页眉页脚等排版功能")},
    };
    return t;
}
} // namespace

// Covers the actions on the bar at the time of the call; one added later needs another call.
void apply(QToolBar &bar)
{
    for (QAction *a : bar.actions()) {
        const QString tip = tips().value(a->objectName());
        // A name without an entry, or an action with no name, yields an empty string. Such an
        // action keeps the tip it already had instead of having it cleared.
        if (!tip.isEmpty())
            a->setToolTip(tip);
    }
}

} // namespace cf::tooltips
