/*
 * Fills signature places in documents, empties them again, and lists those still blank. sign() and
 * unsign() work in two phases: documents are read from the project into a temporary folder and
 * changed there through the host, then the results go back in one transaction together with the
 * signature rows. The phases are joined by a list that pairs a Loaded with a pointer to its
 * Outcome, so the outcomes must not move in between. blanks() loads documents the same way but
 * writes nothing to the project. All three share one host, so a document has to be closed before
 * the next is opened.
 */
#include "records/Signing.h"

#include "base/Error.h"
#include "base/WorkDir.h"
#include "data/Database.h"
#include "data/ProjectFile.h"
#include "data/SavedDocument.h"
#include "document/BookmarkFilling.h"
#include "document/LibreOfficeHost.h"
#include "document/SignaturePlaces.h"
#include "project/NodeTree.h"

#include <QBuffer>
#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QSet>
#include <QTemporaryDir>

#include <algorithm>
#include <memory>

namespace cf {

namespace {

std::unique_ptr<QTemporaryDir> runFolder() { return WorkDir::folder(QStringLiteral("sign-")); }

// The host's document closed however a record ends.
struct OpenRecord
{
    explicit OpenRecord(LibreOfficeHost &h) : host(h) {}
    ~OpenRecord()
    {
        // Destructors are noexcept by default, so an Error leaving here would end the program; it
        // is dropped instead. The HasDocument() test skips a record that was already closed on the
        // normal path.
        try {
            if (host.HasDocument())
                host.CloseDocument();
        } catch (const Error &) {
        }
    }
    LibreOfficeHost &host;
};

// What a record holds of a signature: the picture redrawn at print
// resolution for the size it is drawn (1/100 mm), never the sealed bytes.
SecretBytes rendition(const QImage &image, QSize drawn, QSize *pixels)
{
    constexpr int Dpi = 300;
    // drawn is in 1/100 mm and an inch has 2540 of them: a side of 5000 (50 mm) gives 5000 * 300 /
    // 2540 = 590 pixels. The product is taken in 64 bits, and a side that comes out as zero still
    // gets one pixel.
    const QSize most(std::max(1, int(qint64(drawn.width()) * Dpi / 2540)),
                     std::max(1, int(qint64(drawn.height()) * Dpi / 2540)));
    // Keeping the aspect ratio can leave one side shorter than the box, so the caller is given the
    // real size in *pixels.
    QImage out = image.scaled(most, Qt::KeepAspectRatio, Qt::SmoothTransformation).convertToFormat(QImage::Format_ARGB32);
    // PNG keeps its density per metre: 300 / 0.0254 rounds to 11811.
    out.setDotsPerMeterX(qRound(Dpi / 0.0254));
    out.setDotsPerMeterY(qRound(Dpi / 0.0254));
    out.setText(QStringLiteral("Description"), QStringLiteral("签名"));
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    if (!out.save(&buffer, "PNG"))
        throw Error(SignerStore::NotPngMessage);
    *pixels = out.size();
    return SecretBytes(std::move(bytes));
}

} // namespace

QList<SignTarget> signTargets(const NodeTree &tree, const QStringList &ids)
{
    QSet<const TreeNode *> chosen;
    for (const QString &id : ids) {
        const TreeNode *n = tree.find(id.trimmed());
        if (!n)
            throw Error(QStringLiteral("工程中没有 ID 为 %1 的节点").arg(id));
        chosen.insert(n);
    }
    QList<SignTarget> out;
    for (const TreeNode *n : tree.displayOrder()) {
        if (!n->isDocument())
            continue;
        // An ID that is not found has thrown above, so chosen is empty only when no IDs were
        // given, and then the whole tree counts.
        bool in = chosen.isEmpty();
        // Walks from the document up to the root and stops at the first chosen node. A document
        // below two chosen nodes is still listed once, because the outer loop goes over the
        // documents and not over the IDs.
        for (const TreeNode *a = n; a && !in; a = a->parent)
            in = chosen.contains(a);
        if (in)
            out.append({n->id.toLongLong(), n->name});
    }
    return out;
}

// A record loaded into the run's folder, and what a store checks against.
struct SigningRun::Loaded
{
    // Empty in unsign() when there is no changed document to write back and only the signature
    // rows go.
    QString file;
    QByteArray hash;
};

SigningRun::SigningRun(ProjectFile &project, LibreOfficeHost &host) : m_project(project), m_host(host) {}

QString SigningRun::resultText(Result result)
{
    switch (result) {
    case Result::Signed: return QStringLiteral("已签名");
    case Result::Unsigned: return QStringLiteral("已取消签名");
    case Result::NoPlace: return QStringLiteral("没有此签名人角色的签名位置");
    case Result::AlreadySigned: return QStringLiteral("签名位置已有签名");
    case Result::NotSigner: return QStringLiteral("没有此签名人的签名");
    case Result::NoDocument: return QStringLiteral("没有保存的文档");
    case Result::Failed: return QStringLiteral("失败");
    }
    return QString();
}

std::vector<SigningRun::Outcome> SigningRun::sign(const QString &signerName, const QByteArray &password,
                                                  const QList<SignTarget> &records, const Step &step)
{
    SignerStore store(m_project.connection());
    const std::optional<Signer> signer = store.signer(signerName);
    if (!signer)
        throw Error(SignerStore::NoSignerMessage.arg(signerName));
    SecretBytes picture = store.unlockPicture(signerName, password);
    const QImage image = QImage::fromData(picture.bytes(), "PNG");
    const QSize pixels = image.size();
    // Bytes that do not decode as PNG give a null image, whose size is empty.
    if (pixels.isEmpty())
        throw Error(SignerStore::NotPngMessage);
    const QString date = dateText(today);

    std::unique_ptr<QTemporaryDir> folder = runFolder();
    std::vector<Outcome> outcomes;
    std::vector<std::pair<Loaded, Outcome *>> toStore;
    // toStore keeps pointers into outcomes. With room for all records reserved here, emplace_back
    // never reallocates and the pointers stay valid until the transaction.
    outcomes.reserve(size_t(records.size()));
    int done = 0;
    for (const SignTarget &record : records) {
        // done is the number of records finished before this one: the first call reports 0, and
        // the call after the loop reports the total.
        if (step)
            step(done++, int(records.size()), record.name);
        Outcome &out = outcomes.emplace_back();
        out.id = record.id;
        Loaded loaded;
        loaded.file = folder->filePath(QStringLiteral("TempSign-%1.doc").arg(record.id));
        if (!m_project.readDocument(record.id, loaded.file, &loaded.hash) || QFileInfo(loaded.file).size() == 0) {
            out.result = Result::NoDocument;
            QFile::remove(loaded.file);
            continue;
        }
        try {
        m_host.setDocumentName(record.name);
        OpenRecord open(m_host);
        m_host.OpenDocument(loaded.file);
        const QStringList places = signplaces::roles(m_host);
        QStringList taken;
        for (const QString &role : signer->roles) {
            if (!places.contains(role))
                continue;
            // A place is locked by whoever signed it, this signer included. With two role places
            // of which one is taken, the other is still filled and the record counts as signed;
            // the holder is reported only when nothing could be filled.
            if (const std::optional<Signature> s = store.signatureAt(record.id, role)) {
                taken << QStringLiteral("%1：%2").arg(role, s->signerName);
                continue;
            }
            QSize drawnPixels;
            SecretBytes print = rendition(image, signplaces::drawnSize(m_host, role, pixels), &drawnPixels);
            signplaces::put(m_host, role, print.bytes(), drawnPixels, date);
            out.roles << role;
        }
        if (out.roles.isEmpty()) {
            // Nothing was put into the document, so the copy is dropped without saving.
            out.result = taken.isEmpty() ? Result::NoPlace : Result::AlreadySigned;
            out.detail = taken.join(QStringLiteral("，"));
            m_host.CloseDocument();
            QFile::remove(loaded.file);
            continue;
        }
        out.result = Result::Signed;
        saved::requireRoom(loaded.file);
        m_host.SaveDocument();
        m_host.CloseDocument();
        // Checked after the host has closed the document, when it no longer works on the file.
        saved::requireWhole(loaded.file);
        // Last step of the try block, so a record that failed anywhere above never reaches the
        // transaction.
        toStore.emplace_back(loaded, &out);
        } catch (const Error &e) {
            // One damaged record does not keep the others unsigned; it is said.
            out.result = Result::Failed;
            // Pictures already put went only into the temporary copy, so no role counts as signed.
            out.roles.clear();
            out.detail = e.message();
            QFile::remove(loaded.file);
        }
    }
    // The unlocked picture is needed only for the loop above and is wiped before the database work
    // starts.
    picture.wipe();
    if (step)
        step(done, int(records.size()), QString());

    if (!toStore.empty()) {
        // The day of the date written beside the pictures: a store compares the two.
        const QString at = QDateTime(today, QTime::currentTime()).toString(Qt::ISODate);
        WriteTransaction transaction(m_project.connection());
        SignerStore::createTables(m_project.connection());
        for (const auto &[loaded, out] : toStore) {
            // The hash is the one readDocument() gave when the copy was made, before the office
            // changed the file.
            m_project.storeDocument(out->id, loaded.file, loaded.hash);
            for (const QString &role : out->roles)
                store.addSignature({out->id, role, signer->id, signer->name, at});
        }
        transaction.commit();
    }
    return outcomes;
}

std::vector<SigningRun::Outcome> SigningRun::unsign(const QString &signerName, const QByteArray &password,
                                                    const QList<SignTarget> &records, const Step &step)
{
    SignerStore store(m_project.connection());
    const std::optional<Signer> signer = store.signer(signerName);
    if (!signer)
        throw Error(SignerStore::NoSignerMessage.arg(signerName));
    // The picture itself is not used: unlocking it is how the password is checked, before any
    // record is looked at.
    store.unlockPicture(signerName, password).wipe();

    std::unique_ptr<QTemporaryDir> folder = runFolder();
    std::vector<Outcome> outcomes;
    std::vector<std::pair<Loaded, Outcome *>> toStore;
    outcomes.reserve(size_t(records.size()));
    int done = 0;
    for (const SignTarget &record : records) {
        if (step)
            step(done++, int(records.size()), record.name);
        Outcome &out = outcomes.emplace_back();
        out.id = record.id;
        QStringList mine;
        // Matched by the signer's ID, not by the name kept with the signature.
        for (const Signature &s : store.signaturesOf(record.id))
            if (s.signerId == signer->id)
                mine << s.role;
        if (mine.isEmpty()) {
            out.result = Result::NotSigner;
            continue;
        }
        Loaded loaded;
        loaded.file = folder->filePath(QStringLiteral("TempSign-%1.doc").arg(record.id));
        if (!m_project.readDocument(record.id, loaded.file, &loaded.hash) || QFileInfo(loaded.file).size() == 0) {
            // The document went; the signature goes with the record.
            out.result = Result::Unsigned;
            out.roles = mine;
            // An empty Loaded tells the storing loop to remove the signature rows and write no
            // document.
            toStore.emplace_back(Loaded {}, &out);
            continue;
        }
        m_host.setDocumentName(record.name);
        OpenRecord open(m_host);
        m_host.OpenDocument(loaded.file);
        // Errors from here on are not caught per record: one ends the run before the transaction,
        // and no signature is taken back.
        for (const QString &role : mine)
            signplaces::clear(m_host, role);
        out.result = Result::Unsigned;
        out.roles = mine;
        // If clearing changed nothing, the stored document stays as it is; the emptied file name
        // below makes the storing loop skip it.
        if (m_host.IsModified()) {
            saved::requireRoom(loaded.file);
            m_host.SaveDocument();
            m_host.CloseDocument();
            saved::requireWhole(loaded.file);
        } else {
            m_host.CloseDocument();
            loaded.file.clear();
        }
        toStore.emplace_back(loaded, &out);
    }
    if (step)
        step(done, int(records.size()), QString());

    if (!toStore.empty()) {
        WriteTransaction transaction(m_project.connection());
        for (const auto &[loaded, out] : toStore) {
            if (!loaded.file.isEmpty())
                m_project.storeDocument(out->id, loaded.file, loaded.hash);
            for (const QString &role : out->roles)
                store.removeSignature(out->id, role);
        }
        transaction.commit();
    }
    return outcomes;
}

std::vector<SigningRun::Blank> SigningRun::blanks(const QList<SignTarget> &records, const Step &step)
{
    SignerStore store(m_project.connection());
    // Place keys are the node ID, a line break and the role. The separator keeps ID 1 with role
    // "2x" apart from ID 12 with role "x".
    QSet<QString> signedPlaces;
    for (const Signature &s : store.signatures())
        signedPlaces.insert(QString::number(s.nodeId) + QLatin1Char('\n') + s.role);
    std::vector<InfoField> info = m_project.shownInfo();
    // The project information field named like the role holds the expected signer; the first match
    // wins, and without one the result is empty.
    auto expected = [&](const QString &role) {
        for (const InfoField &f : info)
            if (f.name == role)
                return f.value;
        return QString();
    };

    std::unique_ptr<QTemporaryDir> folder = runFolder();
    std::vector<Blank> out;
    int done = 0;
    for (const SignTarget &record : records) {
        if (step)
            step(done++, int(records.size()), record.name);
        // One file name serves all records, as no copy is needed once its roles are read.
        const QString file = folder->filePath(QStringLiteral("TempCheck.doc"));
        if (!m_project.readDocument(record.id, file) || QFileInfo(file).size() == 0)
            continue;
        QStringList roles;
        {
            m_host.setDocumentName(record.name);
            // The scope ends before the next record is read, so the document is closed before its
            // file is written over.
            OpenRecord open(m_host);
            m_host.OpenDocument(file);
            roles = signplaces::roles(m_host);
        }
        for (const QString &role : roles)
            if (!signedPlaces.contains(QString::number(record.id) + QLatin1Char('\n') + role))
                out.push_back({record.id, record.name, role, expected(role)});
    }
    if (step)
        step(done, int(records.size()), QString());
    return out;
}

} // namespace cf
