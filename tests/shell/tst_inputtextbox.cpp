// The name box: its layout from the font metrics, its text with CR LF per
// line, and what confirming and cancelling give.
#include "shell/InputTextBox.h"

#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTextCursor>
#include <QTest>
#include <QTimer>

#include <cmath>

using namespace cf;

class TestInputTextBox : public QObject
{
    Q_OBJECT

private slots:
    void layoutFollowsTheFontMetrics()
    {
        InputTextBoxDialog box(QStringLiteral("重命名"), QStringLiteral("请输入新的名称"), QStringLiteral("旧名"));
        const QFontMetrics m(box.font());
        QCOMPARE(box.font().pointSize(), 9);
        const int w = m.horizontalAdvance(QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz")) / 52;
        const int h = m.height();
        auto r = [](double v) { return int(std::lround(v)); };
        QCOMPARE(box.windowTitle(), QStringLiteral("重命名"));
        QCOMPARE(box.width(), r(200.0 * w / 4));
        QCOMPARE(box.label()->x(), r(8.0 * w / 4));
        QCOMPARE(box.label()->y(), r(8.0 * h / 8));
        QVERIFY(box.label()->wordWrap());
        QVERIFY(box.label()->width() <= r(184.0 * w / 4));
        const QRect edit = box.edit()->geometry();
        QCOMPARE(edit.left(), box.label()->x());
        QCOMPARE(edit.top(), box.label()->geometry().bottom() + 1 + 5);
        QCOMPARE(edit.width(), r(184.0 * w / 4));
        QCOMPARE(edit.height(), 160);
        for (QPushButton *b : {box.okButton(), box.cancelButton()}) {
            QCOMPARE(b->width(), r(50.0 * w / 4));
            QCOMPARE(b->height(), r(14.0 * h / 8));
            QCOMPARE(b->y(), edit.bottom() + 1 + 10);
        }
        QCOMPARE(box.okButton()->x(), r(90.0 * w / 4));
        QCOMPARE(box.cancelButton()->x(), r(143.0 * w / 4));
        QCOMPARE(box.okButton()->text(), QStringLiteral("确定(&O)"));
        QCOMPARE(box.cancelButton()->text(), QStringLiteral("取消(&C)"));
        QVERIFY(box.okButton()->isDefault());
        QCOMPARE(box.height(), box.okButton()->geometry().bottom() + 1 + 10);
        // Fixed size, the given text all selected.
        QCOMPARE(box.minimumSize(), box.maximumSize());
        QCOMPARE(box.edit()->textCursor().selectedText(), QStringLiteral("旧名"));
    }

    void everyLineEndsInCrLf_data()
    {
        QTest::addColumn<QString>("plain");
        QTest::addColumn<QString>("text");
        QTest::newRow("empty") << "" << "";
        QTest::newRow("one line") << "甲" << "甲\r\n";
        QTest::newRow("two lines") << "甲\n乙" << "甲\r\n乙\r\n";
        QTest::newRow("final break") << "甲\n" << "甲\r\n";
        QTest::newRow("blank lines") << "\n\n甲" << "\r\n\r\n甲\r\n";
    }
    void everyLineEndsInCrLf()
    {
        QFETCH(QString, plain);
        QFETCH(QString, text);
        QCOMPARE(InputTextBoxDialog::withCrLf(plain), text);
    }

    void confirmGivesTheContentCancelKeepsTheText_data()
    {
        QTest::addColumn<bool>("confirm");
        QTest::newRow("confirm") << true;
        QTest::newRow("cancel") << false;
    }
    void confirmGivesTheContentCancelKeepsTheText()
    {
        QFETCH(bool, confirm);
        QString text = QStringLiteral("旧");
        QTimer::singleShot(0, [confirm] {
            auto *box = qobject_cast<InputTextBoxDialog *>(QApplication::activeModalWidget());
            QVERIFY(box);
            box->edit()->setPlainText(QStringLiteral("新\n行"));
            (confirm ? box->okButton() : box->cancelButton())->click();
        });
        QCOMPARE(InputTextBox(QStringLiteral("t"), QStringLiteral("p"), text), confirm);
        QCOMPARE(text, confirm ? QStringLiteral("新\r\n行\r\n") : QStringLiteral("旧"));
    }

    // A name is one line: Return (either key) confirms the box, as 确定 does,
    // and puts no line break into the text.
    void returnConfirms_data()
    {
        QTest::addColumn<int>("key");
        QTest::newRow("return") << int(Qt::Key_Return);
        QTest::newRow("enter") << int(Qt::Key_Enter);
    }
    void returnConfirms()
    {
        QFETCH(int, key);
        QString text;
        QTimer::singleShot(0, [key] {
            auto *box = qobject_cast<InputTextBoxDialog *>(QApplication::activeModalWidget());
            QVERIFY(box);
            box->edit()->setPlainText(QStringLiteral("新目录"));
            box->edit()->moveCursor(QTextCursor::End);
            QTest::keyClick(box->edit(), Qt::Key(key));
            if (box->isVisible()) // not confirmed: end the box, so the test says so
                box->cancelButton()->click();
        });
        QVERIFY(InputTextBox(QStringLiteral("新增下级文件夹"), QStringLiteral("p"), text));
        QCOMPARE(text, QStringLiteral("新目录\r\n"));
    }
};

QTEST_MAIN(TestInputTextBox)
#include "tst_inputtextbox.moc"
