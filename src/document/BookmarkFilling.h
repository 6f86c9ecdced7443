#pragma once

#include <QDate>
#include <QString>
#include <QStringList>

namespace cf {

class DocumentHost;

// "yyyy年mm月DD日": 2008年03月07日.
QString dateText(const QDate &date);

// Switches the word processor's screen updating off for its lifetime and on
// again however the scope is left.
class ScreenUpdatingOff
{
public:
    explicit ScreenUpdatingOff(DocumentHost &host);
    ~ScreenUpdatingOff();
    ScreenUpdatingOff(const ScreenUpdatingOff &) = delete;
    ScreenUpdatingOff &operator=(const ScreenUpdatingOff &) = delete;

private:
    DocumentHost &m_host;
};

// Every "name=value" entry of infoBookmarks (a name that comes twice gets the
// first entry's value both times), then with autoDate the four date bookmarks.
// Bookmarks the document lacks are skipped, and so are an entry named
// CheckPosition (the record's own lot name, written by those who name the
// record) and an entry whose value is empty. A host error ends the pour; what
// was written before stays.
void PourAllInfo(DocumentHost &host, const QStringList &infoBookmarks, bool autoDate);
// The same for the flagged entries (the same entries skipped), never a date.
void PourFlaggedInfo(DocumentHost &host, const QStringList &flaggedInfoBookmarks);
// The sequence number into row 3, columns 3, 5 and 7 of the table the code-cell
// bookmark lies in (counted over the whole document). Never throws.
void WriteCodeCells(DocumentHost &host, int number);

// The document toolbar's commands.
// "刷新工程信息": PourAllInfo, then the completion message.
void refreshProjectInfo(DocumentHost &host, const QStringList &infoBookmarks, bool autoDate);
// "填写日期": today's date into all seven date bookmarks.
void writeDates(DocumentHost &host);
// "评定": "合格" into ResultCell.
void writeResultMark(DocumentHost &host);

inline const QString RefreshInfoDoneMessage = QStringLiteral("刷新所有工程信息完成!");

} // namespace cf
