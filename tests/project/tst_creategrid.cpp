// The document-names dialog: its starting lists, the spin box and the list in
// step, and table-list files read and written through the prompter.
#include "TestGuard.h"

#include "base/AppFolder.h"
#include "base/Error.h"
#include "base/Gbk.h"
#include "base/Prompter.h"
#include "project/TableList.h"
#include "project/TFrmCreateGrid.h"

#include <QDir>
#include <QFile>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QStyle>
#include <QStyleOptionSpinBox>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

using namespace cf;

namespace {

class FilePrompter : public ConsolePrompter
{
public:
    QString file;
    QStringList asked; // "open|title|filter|start", "save|title|filter|suffix|start"
    QString openFileName(const QString &title, const QString &filter, const QString &start) override
    {
        asked << QStringList {QStringLiteral("open"), title, filter, start}.join(QLatin1Char('|'));
        return file;
    }
    QString saveFileName(const QString &title, const QString &filter, const QString &suffix, const QString &start) override
    {
        asked << QStringList {QStringLiteral("save"), title, filter, suffix, start}.join(QLatin1Char('|'));
        return file;
    }
};

QByteArray readAll(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void writeAll(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
}

// A click on one of the spin box's arrows, as the mouse gives it.
void clickArrow(QSpinBox *spin, bool up)
{
    QStyleOptionSpinBox option;
    option.initFrom(spin);
    option.subControls = QStyle::SC_SpinBoxUp | QStyle::SC_SpinBoxDown;
    option.buttonSymbols = spin->buttonSymbols();
    option.stepEnabled = QAbstractSpinBox::StepUpEnabled | QAbstractSpinBox::StepDownEnabled;
    const QRect r = spin->style()->subControlRect(QStyle::CC_SpinBox, &option,
                                                  up ? QStyle::SC_SpinBoxUp : QStyle::SC_SpinBoxDown, spin);
    QTest::mouseClick(spin, Qt::LeftButton, {}, r.center());
}

} // namespace

class TestCreateGrid : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_dir;
    FilePrompter m_prompter;

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        QDir().mkpath(m_dir.filePath(QStringLiteral("app/其他资料")));
        AppFolder::setPath(m_dir.filePath(QStringLiteral("app")));
    }
    void init()
    {
        m_prompter = FilePrompter();
        setPrompter(&m_prompter);
    }
    void cleanup() { setPrompter(nullptr); }

    // The starting lists and captions of both modes; the instance reference
    // lives as long as the dialog.
    void starting()
    {
        {
            TFrmCreateGrid dialog(TFrmCreateGrid::Mode::Template);
            QCOMPARE(dialog.windowTitle(), QStringLiteral("新建资料文档"));
            QCOMPARE(dialog.lines(), QStringList {QStringLiteral("第1份")});
            QCOMPARE(dialog.cxSpinPage->value(), 1);
            QCOMPARE(TFrmCreateGrid::instance(), &dialog);
            QCOMPARE(dialog.size(), QSize(379, 279));
        }
        QVERIFY(!TFrmCreateGrid::instance());
        TFrmCreateGrid quick(TFrmCreateGrid::Mode::QuickAdd, QStringLiteral("组内表"));
        QCOMPARE(quick.windowTitle(), QStringLiteral("从当前选中表格-快速增加"));
        QCOMPARE(quick.lines(), QStringList {QStringLiteral("复件 组内表")});
    }

    // Clicks on the arrows edit the list; every change of the list sets the
    // spin value to its number of lines; a value set otherwise edits nothing.
    void spinAndList_data()
    {
        QTest::addColumn<bool>("quickAdd");
        QTest::addColumn<QString>("clicks"); // u = up, d = down
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("template, up twice") << false << "uu"
                                            << QStringList {QStringLiteral("第1份"), QStringLiteral("第2份"), QStringLiteral("第3份")};
        QTest::newRow("template, up twice, down") << false << "uud"
                                                  << QStringList {QStringLiteral("第1份"), QStringLiteral("第2份")};
        QTest::newRow("quick add repeats the first line") << true << "uu"
                                                          << QStringList {QStringLiteral("复件 甲"), QStringLiteral("复件 甲"), QStringLiteral("复件 甲")};
        QTest::newRow("down at one line stops at the minimum") << false << "d" << QStringList {QStringLiteral("第1份")};
    }
    void spinAndList()
    {
        QFETCH(bool, quickAdd);
        QFETCH(QString, clicks);
        QFETCH(QStringList, expected);
        TFrmCreateGrid dialog(quickAdd ? TFrmCreateGrid::Mode::QuickAdd : TFrmCreateGrid::Mode::Template, QStringLiteral("甲"));
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        for (QChar c : clicks)
            clickArrow(dialog.cxSpinPage, c == QLatin1Char('u'));
        QCOMPARE(dialog.lines(), expected);
        QCOMPARE(dialog.cxSpinPage->value(), int(expected.size()));
    }

    void typedList()
    {
        TFrmCreateGrid dialog(TFrmCreateGrid::Mode::Template);
        dialog.MemoDocName->setPlainText(QStringLiteral("一\n二\n\n四"));
        QCOMPARE(dialog.cxSpinPage->value(), 4);
        QCOMPARE(dialog.lines().size(), 4);
        dialog.cxSpinPage->setValue(9); // not by a click
        QCOMPARE(dialog.lines().size(), 4);
        dialog.MemoDocName->setPlainText(QString());
        QVERIFY(dialog.lines().isEmpty());
        QCOMPARE(dialog.cxSpinPage->value(), 1);
    }

    // Reading accepts every line end and keeps blank lines; writing ends every
    // line with CR LF in GBK; a saved list reloads as it was.
    void tableListFiles_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QStringList>("lines");
        const QByteArray one = gbk::encode(QStringLiteral("一层"));
        QTest::newRow("CR LF") << QByteArray(one + "\r\nB\r\n") << QStringList {QStringLiteral("一层"), QStringLiteral("B")};
        QTest::newRow("LF, no end") << QByteArray(one + "\nB") << QStringList {QStringLiteral("一层"), QStringLiteral("B")};
        QTest::newRow("lone CR") << QByteArray("A\rB\r") << QStringList {QStringLiteral("A"), QStringLiteral("B")};
        QTest::newRow("mixed, blank lines") << QByteArray("A\r\n\r\rB\n\nC") << QStringList {QStringLiteral("A"), QString(), QString(), QStringLiteral("B"), QString(), QStringLiteral("C")};
        QTest::newRow("blank last line") << QByteArray("A\r\n\r\n") << QStringList {QStringLiteral("A"), QString()};
        QTest::newRow("empty") << QByteArray() << QStringList {};
    }
    void tableListFiles()
    CF_TRY {
        QFETCH(QByteArray, bytes);
        QFETCH(QStringList, lines);
        const QString in = m_dir.filePath(QStringLiteral("in.GMC"));
        const QString out = m_dir.filePath(QStringLiteral("out.GMC"));
        writeAll(in, bytes);
        TFrmCreateGrid dialog(TFrmCreateGrid::Mode::Template);
        m_prompter.file = in;
        dialog.loadNameList();
        QCOMPARE(dialog.lines(), lines);
        QCOMPARE(dialog.cxSpinPage->value(), std::max<int>(1, int(lines.size())));
        m_prompter.file = out;
        dialog.saveNameList();
        QByteArray expected;
        for (const QString &l : lines)
            expected += gbk::encode(l) + "\r\n";
        QCOMPARE(readAll(out), expected);
        dialog.setLines({QStringLiteral("x")});
        m_prompter.file = out;
        dialog.loadNameList();
        QCOMPARE(dialog.lines(), lines);
        const QString start = m_dir.filePath(QStringLiteral("app/其他资料"));
        QCOMPARE(m_prompter.asked.value(0), QStringLiteral("open|导入表格目录|澄枫表格目录文件(*.GMC)|") + start);
        QCOMPARE(m_prompter.asked.value(1), QStringLiteral("save|导出表格目录|澄枫表格目录文件(*.GMC)|GMC|") + start);
    }
    CF_TEST_GUARD

    // A file that is not a list is refused with a message; the list stays.
    void badFiles_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("message");
        QTest::newRow("binary") << QByteArray("\x89PNG\0\0\0", 7) << "不是文本";
        QTest::newRow("huge") << QByteArray(int(tablelist::MaxFileBytes) + 10, 'a') << "文件太大";
        QTest::newRow("missing") << QByteArray() << "无法读取文件";
    }
    void badFiles()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, message);
        const QString path = m_dir.filePath(QStringLiteral("bad.GMC"));
        QFile::remove(path);
        if (!bytes.isEmpty())
            writeAll(path, bytes);
        TFrmCreateGrid dialog(TFrmCreateGrid::Mode::Template);
        dialog.setLines({QStringLiteral("保留")});
        m_prompter.file = path;
        QString error;
        try {
            dialog.loadNameList();
        } catch (const Error &e) {
            error = e.message();
        }
        QVERIFY2(error.contains(message), qPrintable(error));
        QCOMPARE(dialog.lines(), QStringList {QStringLiteral("保留")});
    }

    // A cancelled file dialog changes and writes nothing.
    void cancelled()
    {
        TFrmCreateGrid dialog(TFrmCreateGrid::Mode::Template);
        m_prompter.file.clear();
        dialog.loadNameList();
        dialog.saveNameList();
        QCOMPARE(dialog.lines(), QStringList {QStringLiteral("第1份")});
    }

    // "特殊字符" hands the dialog to the picker; what comes back replaces the selection.
    void signButton()
    {
        TFrmCreateGrid dialog(TFrmCreateGrid::Mode::Template);
        TFrmCreateGrid *seen = nullptr;
        TFrmCreateGrid::setSignPicker([&](TFrmCreateGrid &d) {
            seen = &d;
            TFrmCreateGrid::instance()->insertText(QStringLiteral("①"));
        });
        QTextCursor c = dialog.MemoDocName->textCursor();
        c.setPosition(1);
        c.setPosition(2, QTextCursor::KeepAnchor); // "1"
        dialog.MemoDocName->setTextCursor(c);
        QTest::mouseClick(dialog.BtnSign, Qt::LeftButton);
        QCOMPARE(seen, &dialog);
        QCOMPARE(dialog.lines(), QStringList {QStringLiteral("第①份")});
        TFrmCreateGrid::setSignPicker({});
    }

    // Confirming hands over the lines, the spin value plays no part; cancel hands over nothing.
    void confirm()
    {
        QStringList names;
        QTimer::singleShot(0, [] {
            auto *d = TFrmCreateGrid::instance();
            d->MemoDocName->setPlainText(QStringLiteral("甲\n\n乙"));
            d->cxSpinPage->setValue(1);
            QTest::mouseClick(d->BtnOK, Qt::LeftButton);
        });
        QVERIFY(TFrmCreateGrid::run(TFrmCreateGrid::Mode::Template, QString(), nullptr, names));
        QCOMPARE(names, QStringList({QStringLiteral("甲"), QString(), QStringLiteral("乙")}));
        QTimer::singleShot(0, [] { QTest::mouseClick(TFrmCreateGrid::instance()->Button2, Qt::LeftButton); });
        names.clear();
        QVERIFY(!TFrmCreateGrid::run(TFrmCreateGrid::Mode::QuickAdd, QStringLiteral("x"), nullptr, names));
        QVERIFY(names.isEmpty());
        QVERIFY(!TFrmCreateGrid::instance());
    }
};

QTEST_MAIN(TestCreateGrid)
#include "tst_creategrid.moc"
