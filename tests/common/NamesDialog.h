#pragma once

// Answers the next names dialog (新建此表格) the test makes: its lines, then
// 确定, or 取消 when lines is null; seen, when given, gets its title and lines.
#include "project/TFrmCreateGrid.h"

#include <QObject>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>

namespace cf::test {

inline void answerNames(QObject *context, const QString &lines, QStringList *seen = nullptr)
{
    QTimer::singleShot(0, context, [lines, seen] {
        TFrmCreateGrid *d = TFrmCreateGrid::instance();
        QVERIFY(d);
        if (seen)
            *seen = QStringList {d->windowTitle()} + d->lines();
        if (lines.isNull()) {
            QTest::mouseClick(d->Button2, Qt::LeftButton);
            return;
        }
        d->MemoDocName->setPlainText(lines);
        QTest::mouseClick(d->BtnOK, Qt::LeftButton);
    });
}

} // namespace cf::test
