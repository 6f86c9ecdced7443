// Qt's own texts in the program's language: the buttons of message boxes and
// the file dialog's labels and columns.
#include "base/Translations.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QPushButton>
#include <QtTest>

using namespace cf;

class TestTranslations : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void buttons_data();
    void buttons();
    void texts_data();
    void texts();
};

void TestTranslations::initTestCase()
{
    QVERIFY2(installQtTranslations(), "Qt's Chinese translations are not installed (qt6-translations-l10n)");
    QVERIFY(installQtTranslations()); // once is enough; again changes nothing
}

void TestTranslations::buttons_data()
{
    QTest::addColumn<int>("button");
    QTest::addColumn<QString>("text");
    QTest::newRow("Cancel") << int(QDialogButtonBox::Cancel) << QStringLiteral("取消");
    QTest::newRow("Yes") << int(QDialogButtonBox::Yes) << QStringLiteral("是");
    QTest::newRow("No") << int(QDialogButtonBox::No) << QStringLiteral("否");
    QTest::newRow("Save") << int(QDialogButtonBox::Save) << QStringLiteral("保存");
}

void TestTranslations::buttons()
{
    QFETCH(int, button);
    QFETCH(QString, text);
    const auto which = QDialogButtonBox::StandardButton(button);
    QDialogButtonBox box {QDialogButtonBox::StandardButtons(which)};
    // "取消(&C)" or "取消": the mnemonic is the translation's choice.
    QString shown = box.button(which)->text();
    shown.remove(QRegularExpression(QStringLiteral("\\(&.\\)|&")));
    QCOMPARE(shown, text);
}

void TestTranslations::texts_data()
{
    QTest::addColumn<QString>("context");
    QTest::addColumn<QString>("source");
    QTest::addColumn<QString>("chinese");
    QTest::newRow("look in") << "QFileDialog" << "Look in:" << QStringLiteral("查找范围：");
    QTest::newRow("file name") << "QFileDialog" << "File &name:" << QString();
    QTest::newRow("overwrite") << "QFileDialog" << "%1 already exists.\nDo you want to replace it?" << QString();
    QTest::newRow("name column") << "QFileSystemModel" << "Name" << QStringLiteral("名称");
    // Missing from Qt's own catalogue: the file type column of a folder.
    QTest::newRow("folder") << "QAbstractFileIconProvider" << "Folder" << QStringLiteral("文件夹");
}

void TestTranslations::texts()
{
    QFETCH(QString, context);
    QFETCH(QString, source);
    QFETCH(QString, chinese);
    const QString text = QCoreApplication::translate(context.toLatin1(), source.toUtf8());
    QVERIFY2(text != source, qPrintable(text));
    if (!chinese.isEmpty())
        QCOMPARE(text, chinese);
}

QTEST_MAIN(TestTranslations)
#include "tst_translations.moc"
