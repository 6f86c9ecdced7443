#pragma once

#include "document/DocumentHost.h"

#include <QString>
#include <QStringList>

// Every bookmark name and mark-up token the program writes into or looks up in
// a record form. The forms are authored against these exact names.
namespace cf::bookmarks {

// Dates: the first four are poured with the project information when AutoDate
// is on; "填写日期" fills all seven.
inline const QString Date = QStringLiteral("日期");
inline const QString Date0 = QStringLiteral("日期0");
inline const QString Date1 = QStringLiteral("日期1");
inline const QString Date2 = QStringLiteral("日期2");
inline const QString Date3 = QStringLiteral("日期3");
inline const QString Date4 = QStringLiteral("日期4");
inline const QString Date5 = QStringLiteral("日期5");
inline const QStringList AutoDates {Date, Date0, Date1, Date2};
inline const QStringList AllDates {Date, Date0, Date1, Date2, Date3, Date4, Date5};

// "评定" writes ResultText into ResultCell.
inline const QString ResultCell = QStringLiteral("ResultCell");
inline const QString ResultText = QStringLiteral("合格");

// Located only: the sequence number goes into the table cells around them.
inline const QString CodeCell0 = QStringLiteral("CodeCell0");
inline const QString CodeCell1 = QStringLiteral("CodeCell1");

// The document's own node name (new documents, quick add, clones, rename).
inline const QString CheckPosition = QStringLiteral("CheckPosition");
// The sub-item name of a document or generated record.
inline const QString SubEntry = QStringLiteral("SubEntry");
// Generated acceptance records.
inline const QString FBZFBTitle = QStringLiteral("FBZFBTitle");
inline const QString InspectionLotCount = QStringLiteral("检验批数");
inline const QString TJTable = QStringLiteral("TJTable"); // located only: the statistics table starts here

// Fields of the inspection application.
inline const QString CFProjectName = QStringLiteral("CF工程名称");
inline const QString CFSupervisor = QStringLiteral("CF监理单位");
inline const QString CFSubItemName = QStringLiteral("CF分项名称");
inline const QString CFAcceptancePart = QStringLiteral("CF验收部位");
inline const QString CFAttachment5 = QStringLiteral("CF附件5");
inline const QString CFDate = QStringLiteral("CF日期");

// Modes of SetBookmarkText: replace the text (one blank), or select the bookmark.
inline const QString &ReplaceMode = DocumentHost::ReplaceMode;
inline const QString &GetMarkMode = DocumentHost::GetMarkMode;

} // namespace cf::bookmarks
