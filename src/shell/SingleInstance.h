#pragma once

#include <QObject>
#include <QString>

#include <functional>

class QLocalServer;

namespace cf {

// One running copy per user. The first copy listens on a local socket; a later
// copy connects, asks the first to restore and raise its window (and to open the
// file it was started with), and ends.
class SingleInstance : public QObject
{
    Q_OBJECT
public:
    explicit SingleInstance(const QString &name = defaultName(), QObject *parent = nullptr);
    ~SingleInstance() override;

    // CHENGFENG_INSTANCE when set (tests); else a socket in a private folder of
    // the user's own: the runtime folder when it is ours and private, else one in
    // the user's cache folder. Never a name in the shared temporary folder,
    // where another user could take it first.
    static QString defaultName();

    // True when this is the first copy (also when no protection can be had);
    // false when another copy runs and has been asked to come forward. A socket
    // that does not answer as ours (another user's, or silent) is not obeyed:
    // this copy then runs, and leaves that socket alone.
    // file: an absolute path handed to the running copy.
    bool claim(const QString &file = {});
    // Answers instance::isProjectOpen: whether a window has the project at path open.
    void setProjectQuery(std::function<bool(const QString &path)> query) { m_projectQuery = std::move(query); }
    QString name() const { return m_name; }

signals:
    // Both come from the event loop once the other copy's connection is done
    // with, so a slot may show a box.
    // Another copy was started.
    void activationRequested();
    // Another copy was started with this file (after activationRequested).
    void openRequested(const QString &path);

private:
    enum class Answer { NoCopy, Ours, NotOurs };
    Answer askRunningCopy(const QString &file);
    void onNewConnection();

    QString m_name;
    QLocalServer *m_server = nullptr;
    std::function<bool(const QString &)> m_projectQuery;
};

} // namespace cf
