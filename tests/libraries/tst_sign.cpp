// The symbol picker: the item splitter, the grid filled from SpecialSign.ini,
// collecting and inserting in both modes.
#include "TestGuard.h"

#include "base/AppFolder.h"
#include "base/Gbk.h"
#include "base/Prompter.h"
#include "libraries/TFrmSign.h"
#include "project/TFrmCreateGrid.h"
#include "shell/RecordCommands.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

using namespace cf;

namespace {

class MessagePrompter : public ConsolePrompter
{
public:
    QStringList messages;
    void information(const QString &text, const QString &caption) override { messages << caption + QLatin1Char('|') + text; }
};

QString numbered(int count)
{
    QStringList items;
    for (int i = 0; i < count; ++i)
        items << QString::number(i);
    return items.join(QLatin1Char(';'));
}

void doubleClickCell(TFrmSign &w, int row, int column)
{
    QTableWidget *grid = w.GridSign;
    const QRect r = grid->visualRect(grid->model()->index(row, column));
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, r.center());
    QTest::mouseDClick(grid->viewport(), Qt::LeftButton, {}, r.center());
}

} // namespace

class TestSign : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_dir;
    MessagePrompter m_prompter;

    void writeIni(const QString &text)
    {
        QDir().mkpath(m_dir.filePath(QStringLiteral("app/特殊字符")));
        QFile f(m_dir.filePath(QStringLiteral("app/特殊字符/SpecialSign.ini")));
        QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(gbk::encode(text));
    }
    QStringList filled(const TFrmSign &w)
    {
        QStringList cells;
        for (int k = 0; k < signs::MaxItems; ++k)
            cells << w.cellText(k / signs::Columns, k % signs::Columns);
        while (!cells.isEmpty() && cells.last().isEmpty())
            cells.removeLast();
        return cells;
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        AppFolder::setPath(m_dir.filePath(QStringLiteral("app")));
    }
    void init()
    {
        m_prompter = MessagePrompter();
        setPrompter(&m_prompter);
    }
    void cleanup()
    {
        setPrompter(nullptr);
        QFile::remove(m_dir.filePath(QStringLiteral("app/特殊字符/SpecialSign.ini")));
    }

    void splitItems_data()
    {
        QTest::addColumn<QString>("value");
        QTest::addColumn<QStringList>("items");
        QTest::newRow("semicolons") << "①;②;③" << QStringList {"①", "②", "③"};
        QTest::newRow("a blank separates") << "a b;c" << QStringList {"a", "b", "c"};
        QTest::newRow("two semicolons") << "a;;b" << QStringList {"a", "", "b"};
        QTest::newRow("trailing semicolon") << "a;b;" << QStringList {"a", "b", ""};
        QTest::newRow("blanks around") << "  a ;  b  " << QStringList {"a", "b"};
        QTest::newRow("tabs and line breaks are blanks") << "a\tb\x01" "c" << QStringList {"a", "b", "c"};
        QTest::newRow("quoted with blank and semicolon") << "\"a b\";\";\";c" << QStringList {"a b", ";", "c"};
        QTest::newRow("doubled quote") << "\"x\"\"y\";z" << QStringList {"x\"y", "z"};
        QTest::newRow("empty quoted") << "\"\";a" << QStringList {"", "a"};
        QTest::newRow("unterminated quote") << "a;\"bc d" << QStringList {"a", "bc d"};
        QTest::newRow("text after closing quote") << "\"a\"b" << QStringList {"a", "b"};
        QTest::newRow("only a semicolon") << ";" << QStringList {"", ""};
        QTest::newRow("empty") << "" << QStringList {};
        QTest::newRow("blanks only") << "   " << QStringList {};
        QTest::newRow("a full-width blank is a symbol") << QString::fromUtf8("a\u3000b") << QStringList {QString::fromUtf8("a\u3000b")};
    }
    void splitItems()
    {
        QFETCH(QString, value);
        QFETCH(QStringList, items);
        QCOMPARE(signs::splitItems(value), items);
    }

    // Items fill the grid row by row, at most 160; a later set replaces the
    // whole grid; a missing key empties it, a missing file leaves it.
    void grid()
    {
        writeIni(QStringLiteral("[SpecialSign]\nAxesSign=%1\nUnitString=㎡;℃;‰\nDigitalString=①;;③\nMathString=%2\n")
                     .arg(numbered(40), numbered(170)));
        TFrmSign w(1, {});
        QCOMPARE(w.CBoxSign->count(), 7);
        QCOMPARE(w.CBoxSign->itemText(6), QStringLiteral("拼音符号"));
        QCOMPARE(filled(w).size(), 40);
        QCOMPARE(w.cellText(2, 7), QStringLiteral("39"));
        w.showSignSet(1);
        QCOMPARE(filled(w), QStringList({QStringLiteral("㎡"), QStringLiteral("℃"), QStringLiteral("‰")}));
        w.showSignSet(2);
        QCOMPARE(filled(w), QStringList({QStringLiteral("①"), QString(), QStringLiteral("③")}));
        w.showSignSet(5);
        QCOMPARE(filled(w).size(), 160);
        QCOMPARE(w.cellText(9, 15), QStringLiteral("159"));
        w.showSignSet(6); // no such key
        QVERIFY(filled(w).isEmpty());

        // Without the file nothing changes.
        w.showSignSet(1);
        QFile::remove(signs::filePath());
        w.showSignSet(0);
        QCOMPARE(filled(w).size(), 3);
    }

    // A value is read up to 2047 bytes: the items beyond are gone, never a crash.
    void longValue()
    {
        writeIni(QStringLiteral("[SpecialSign]\nAxesSign=\"%1\n").arg(QString(3000, QChar(0x2460))));
        TFrmSign w(1, {});
        const qsizetype kept = w.cellText(0, 0).size();
        QVERIFY2(kept >= 1022 && kept <= 1024, qPrintable(QString::number(kept)));
        writeIni(QStringLiteral("no section at all\n"));
        TFrmSign empty(1, {});
        QVERIFY(filled(empty).isEmpty());
    }

    // Double clicks collect at the caret; insert delivers the text and closes;
    // an empty text is refused with the message.
    void collectAndInsert()
    {
        writeIni(QStringLiteral("[SpecialSign]\nAxesSign=①;②;③\n"));
        QString delivered;
        auto *w = TFrmSign::showForDocument([&](const QString &t) { delivered = t; });
        QVERIFY(QTest::qWaitForWindowExposed(w));
        QCOMPARE(TFrmSign::documentWindow(), w);
        QCOMPARE(w->previewText(), QStringLiteral("①"));
        QCOMPARE(TFrmSign::showForDocument({}), w); // one mode-1 window
        w->setDeliver([&](const QString &t) { delivered = t; });

        QTest::mouseClick(w->BtnInsert, Qt::LeftButton);
        QCOMPARE(m_prompter.messages, QStringList {QStringLiteral("提示|") + signs::EmptyInsertMessage});
        QVERIFY(w->isVisible());
        w->TxtInsSign->setText(QStringLiteral("  "));
        QTest::mouseClick(w->BtnInsert, Qt::LeftButton);
        QCOMPARE(m_prompter.messages.size(), 2);
        w->TxtInsSign->clear();

        doubleClickCell(*w, 0, 0);
        doubleClickCell(*w, 0, 1);
        QCOMPARE(w->TxtInsSign->text(), QStringLiteral("①②"));
        QCOMPARE(w->previewText(), QStringLiteral("②"));
        w->TxtInsSign->setCursorPosition(1);
        doubleClickCell(*w, 0, 2);
        QCOMPARE(w->TxtInsSign->text(), QStringLiteral("①③②"));
        QCOMPARE(w->previewText(), QStringLiteral("③"));
        w->showSignSet(1);
        QCOMPARE(w->previewText(), QStringLiteral("③")); // choosing a set leaves the preview

        QTest::mouseClick(w->BtnInsert, Qt::LeftButton);
        QCOMPARE(delivered, QStringLiteral("①③②"));
        QTRY_VERIFY(!TFrmSign::documentWindow());
    }

    // Mode 0: modal over the names dialog, the text into its list at the caret.
    void intoNamesDialog()
    {
        writeIni(QStringLiteral("[SpecialSign]\nAxesSign=①;②\n"));
        TFrmCreateGrid names(TFrmCreateGrid::Mode::Template);
        names.MemoDocName->moveCursor(QTextCursor::End);
        TFrmCreateGrid::setSignPicker(pickSignForNames);
        bool sawModal = false;
        QTimer::singleShot(0, [&] {
            auto *w = qobject_cast<TFrmSign *>(QApplication::activeModalWidget());
            QVERIFY(w);
            sawModal = w->mode() == 0 && w->isModal();
            QVERIFY(QTest::qWaitForWindowExposed(w));
            doubleClickCell(*w, 0, 1);
            QTest::mouseClick(w->BtnInsert, Qt::LeftButton);
        });
        QTest::mouseClick(names.BtnSign, Qt::LeftButton);
        QVERIFY(sawModal);
        QCOMPARE(names.lines(), QStringList {QStringLiteral("第1份②")});
        TFrmCreateGrid::setSignPicker({});
    }
};

QTEST_MAIN(TestSign)
#include "tst_sign.moc"
