#pragma once

#include "base/Error.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

namespace cf {

class Connection;

// Bytes that are wiped when they go: a password, a key, a decrypted picture.
class SecretBytes
{
public:
    SecretBytes() = default;
    explicit SecretBytes(QByteArray bytes) : m_bytes(std::move(bytes)) { m_bytes.detach(); }
    ~SecretBytes() { wipe(); }
    SecretBytes(SecretBytes &&other) noexcept : m_bytes(std::move(other.m_bytes)) {}
    SecretBytes &operator=(SecretBytes &&other) noexcept
    {
        if (this != &other) {
            wipe();
            m_bytes = std::move(other.m_bytes);
        }
        return *this;
    }
    SecretBytes(const SecretBytes &) = delete;
    SecretBytes &operator=(const SecretBytes &) = delete;
    const QByteArray &bytes() const { return m_bytes; }
    char *data() { return m_bytes.data(); }
    bool isEmpty() const { return m_bytes.isEmpty(); }
    void wipe();

private:
    QByteArray m_bytes;
};

// The password did not open the signer's picture: nothing was changed.
class WrongPassword : public Error
{
public:
    using Error::Error;
};

// The picture of a signer sealed with a key derived from the signer's password
// (PBKDF2-HMAC-SHA256 over a random salt, then AES-256-GCM): only that
// password opens it, and a changed byte is found.
namespace sealing {
struct Sealed
{
    QByteArray salt, nonce, cipher; // cipher ends with the 16-byte tag
    int rounds = 0;
};
inline constexpr int Rounds = 600000;
Sealed seal(const QByteArray &plain, const QByteArray &password, int rounds = Rounds);
// Throws WrongPassword when the password (or the sealed bytes) do not match.
SecretBytes open(const Sealed &sealed, const QByteArray &password, const QString &signerName);
} // namespace sealing

struct Signer
{
    qint64 id = 0;
    QString name;
    QStringList roles;
    QString unit;
};

// One signed place of a record.
struct Signature
{
    qint64 nodeId = 0;
    QString role;
    qint64 signerId = 0;
    QString signerName;
    QString signedAt; // ISO date and time, local
};

// The signers of a project and the places they signed, in tables of the
// project file. Reading never creates the tables: without them there are no
// signers and no signatures.
class SignerStore
{
public:
    explicit SignerStore(Connection &db) : m_db(db) {}

    // Creates the tables when they are not there. Inside the caller's write transaction.
    static void createTables(Connection &db);

    std::vector<Signer> signers();
    std::optional<Signer> signer(const QString &name);
    // The picture of the named signer, opened with the password; throws
    // WrongPassword, or Error when there is no such signer.
    SecretBytes unlockPicture(const QString &name, const QByteArray &password);

    // Each in its own write transaction.
    void add(const Signer &signer, const QByteArray &png, const QByteArray &password);
    struct Change
    {
        std::optional<QStringList> roles;
        std::optional<QString> unit;
        std::optional<QByteArray> png;
        std::optional<QByteArray> newPassword;
    };
    void change(const QString &name, const QByteArray &password, const Change &change);
    // Refused while the signer's signatures are in records: they could never be taken back.
    void remove(const QString &name, const QByteArray &password);

    std::vector<Signature> signatures();
    std::vector<Signature> signaturesOf(qint64 nodeId);
    std::optional<Signature> signatureAt(qint64 nodeId, const QString &role);
    // Inside the caller's write transaction.
    void addSignature(const Signature &signature);
    void removeSignature(qint64 nodeId, const QString &role);
    // The signatures of records that go (deleted, replaced): a later record
    // that takes one of their IDs starts unsigned. Inside the caller's
    // transaction; nothing is created.
    static void forgetNodes(Connection &db, const QList<qint64> &ids);
    // A signed record is never replaced whole (put, a restored version): the
    // signed pictures would go or come back while the rows stay as they are.
    // Throws Error with the message below when the record has signatures.
    static void requireNoSignatures(Connection &db, qint64 nodeId);
    static inline const QString SignedWholeMessage = QStringLiteral("这份资料已经签名，不能整体替换；请先取消签名。");

    // The roles whose places the forms have, as their project information names them.
    static inline const QStringList StandardRoles {QStringLiteral("专业工长"), QStringLiteral("项目专业质量检查员"),
                                                   QStringLiteral("专业监理工程师"), QStringLiteral("项目经理"),
                                                   QStringLiteral("总监理工程师")};
    // A role as the forms name their places: a bookmark name's characters.
    static QString roleProblem(const QString &role);
    static QString passwordProblem(const QByteArray &password);

    static inline const QString WrongPasswordMessage = QStringLiteral("签名人“%1”的密码不对，什么也没有改。");
    static inline const QString NoSignerMessage = QStringLiteral("工程中没有签名人“%1”。");
    static inline const QString SignerExistsMessage = QStringLiteral("工程中已有签名人“%1”。");
    static inline const QString StillSignedMessage = QStringLiteral(
        "签名人“%1”已在 %2 处签名，请先取消这些签名再删除签名人。");
    static inline const QString NotPngMessage = QStringLiteral("签名图片必须是 PNG 图片。");

private:
    bool hasTables();
    Connection &m_db;
};

} // namespace cf
