// The general error report: an error thrown by any handler, timer or queued
// call ends that call with a message box and the program carries on.
#include "RecordingPrompter.h"

#include "base/Error.h"
#include "shell/Application.h"

#include <QPushButton>
#include <QTimer>
#include <QtTest>

#include <stdexcept>

using namespace cf;

class TestErrorReport : public QObject
{
    Q_OBJECT
private slots:
    void reported_data();
    void reported();
    void guardedCall();
};

void TestErrorReport::reported_data()
{
    QTest::addColumn<QString>("how");
    QTest::addColumn<QString>("text");
    QTest::newRow("cf::Error from a click") << "click" << "数据库文件已损坏";
    QTest::newRow("std::exception from a timer") << "timer" << "bad thing";
    QTest::newRow("cf::Error from a queued call") << "queued" << "无法写入文件";
}

void TestErrorReport::reported()
{
    QFETCH(QString, how);
    QFETCH(QString, text);
    test::TestPrompter p;
    int after = 0;
    QPushButton button;
    QObject::connect(&button, &QPushButton::clicked, [text] { throw Error(text); });
    if (how == QLatin1String("click")) {
        button.show();
        QTest::mouseClick(&button, Qt::LeftButton);
    } else if (how == QLatin1String("timer")) {
        QTimer::singleShot(0, [text] { throw std::runtime_error(text.toStdString()); });
    } else {
        QMetaObject::invokeMethod(&button, [text] { throw Error(text); }, Qt::QueuedConnection);
    }
    QTimer::singleShot(1, [&after] { ++after; }); // the loop goes on afterwards
    QTRY_COMPARE(after, 1);
    QCOMPARE(p.log.size(), 1);
    QCOMPARE(p.log[0].kind, QStringLiteral("error"));
    QCOMPARE(p.log[0].text, text);
    QCOMPARE(p.log[0].caption, QStringLiteral("澄枫资料软件"));
}

void TestErrorReport::guardedCall()
{
    test::TestPrompter p;
    bool ranAfter = false;
    auto f = guarded([] { throw Error(QStringLiteral("启动失败")); });
    f();
    ranAfter = true;
    QVERIFY(ranAfter);
    QCOMPARE(p.texts(), QStringList {QStringLiteral("启动失败")});
}

int main(int argc, char **argv)
{
    Application app(argc, argv);
    TestErrorReport test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_errorreport.moc"
