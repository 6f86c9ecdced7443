#pragma once

#include "data/Signers.h"

#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <vector>

namespace cf {

class LibreOfficeHost;
class NodeTree;
class ProjectFile;

// A record to sign or check: a document node of the project.
struct SignTarget
{
    qint64 id = 0;
    QString name;
};

// The documents at and below the nodes with these IDs (all of the tree when
// none), in display order; an ID the tree lacks throws.
QList<SignTarget> signTargets(const NodeTree &tree, const QStringList &ids);

// Signing records in the hidden office: every record is loaded from the
// project file, its places filled, saved and checked whole; then all the
// records of one run are stored in one transaction, with the signatures, so
// a run signs all it could or nothing. The window and chengfeng-cli call these.
class SigningRun
{
public:
    // host: a hidden host on a running office; the run opens and closes its
    // documents and leaves it with none.
    SigningRun(ProjectFile &project, LibreOfficeHost &host);

    enum class Result { Signed, Unsigned, NoPlace, AlreadySigned, NotSigner, NoDocument, Failed };
    struct Outcome
    {
        qint64 id = 0;
        Result result = Result::NoPlace;
        QStringList roles;  // the roles signed (or taken back)
        QString detail;     // who holds a place already; why a record failed
    };
    // Progress for each record: (done, total, name). May be empty.
    using Step = std::function<void(int, int, const QString &)>;

    // The signer's picture into each of the signer's role places of each
    // record that are not signed yet, and today's date beside it. A wrong
    // password throws WrongPassword before any record is touched.
    std::vector<Outcome> sign(const QString &signer, const QByteArray &password, const QList<SignTarget> &records,
                              const Step &step = {});
    // Takes back the signer's signatures on the records (the places emptied,
    // the lock gone). The same password that signed.
    std::vector<Outcome> unsign(const QString &signer, const QByteArray &password, const QList<SignTarget> &records,
                                const Step &step = {});

    // A role's place still blank in a record.
    struct Blank
    {
        qint64 id = 0;
        QString record;
        QString role;
        QString expected; // who should sign, by the project information
    };
    // Looks only: loads each record hidden and lists its places without a signature.
    std::vector<Blank> blanks(const QList<SignTarget> &records, const Step &step = {});

    static QString resultText(Result result);
    // For the date beside a signature (tests set another day).
    QDate today = QDate::currentDate();

private:
    struct Loaded;
    ProjectFile &m_project;
    LibreOfficeHost &m_host;
};

} // namespace cf
