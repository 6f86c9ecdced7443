#pragma once

#include "data/ContentIndex.h"

#include <QStandardItemModel>
#include <QWidget>

#include <functional>

class QComboBox;
class QLabel;
class QPushButton;
class QTreeView;

namespace cf {

class ProjectSession;

// Brings the content index of session's project up to date, under the
// progress window when there is much to read: the writing use that reads in
// what was stored since. False when the file cannot be written; the readers
// then read those records themselves.
bool updateContentIndex(ProjectSession &session);

// "在资料内容中查找": a page of 查找表格 listing every paragraph of the
// project's records that holds a text; a double click (or Enter) opens the
// record with that place selected.
class ContentFindPage : public QWidget
{
    Q_OBJECT
public:
    static inline const QString PageCaption = QStringLiteral(" 资料内容(&R) ");
    static inline const QString FindCaption = QStringLiteral("在资料内容中查找(&S)");
    // (record ID, the text, which occurrence of it in the record, from 0)
    using Opener = std::function<void(qint64, const QString &, int)>;

    ContentFindPage(ProjectSession &session, Opener open, QWidget *parent = nullptr);

    void find();
    void openCurrent();

    QComboBox *textBox() const { return m_text; }
    QPushButton *findButton() const { return m_find; }
    QTreeView *resultList() const { return m_list; }
    QStandardItemModel &results() { return m_results; }
    QString footerText() const;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    ProjectSession &m_session;
    Opener m_open;
    QString m_searched;
    std::vector<content::Hit> m_hits;
    bool m_complete = true;
    QStandardItemModel m_results;
    QComboBox *m_text = nullptr;
    QPushButton *m_find = nullptr;
    QTreeView *m_list = nullptr;
    QLabel *m_footer = nullptr;
};

} // namespace cf
