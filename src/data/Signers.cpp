#include "data/Signers.h"

#include "data/Database.h"

#include <QDateTime>

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/rand.h>

#include <memory>

namespace cf {

void SecretBytes::wipe()
{
    // Only bytes this holds alone: a shared copy is someone else's to clear.
    if (!m_bytes.isEmpty() && m_bytes.isDetached())
        OPENSSL_cleanse(m_bytes.data(), size_t(m_bytes.size()));
    m_bytes.clear();
}

namespace sealing {

namespace {

constexpr int SaltBytes = 16;
constexpr int NonceBytes = 12;
constexpr int TagBytes = 16;
constexpr int KeyBytes = 32;
// Bound into the tag, so the sealed bytes mean nothing in another place.
const QByteArray Context = QByteArrayLiteral("chengfeng signer picture v1");

QByteArray randomBytes(int n)
{
    QByteArray bytes(n, '\0');
    if (RAND_bytes(reinterpret_cast<unsigned char *>(bytes.data()), n) != 1)
        throw Error(QStringLiteral("系统的随机数发生器不可用，无法加密签名图片。"));
    return bytes;
}

SecretBytes deriveKey(const QByteArray &password, const QByteArray &salt, int rounds)
{
    QByteArray key(KeyBytes, '\0');
    if (PKCS5_PBKDF2_HMAC(password.constData(), int(password.size()),
                          reinterpret_cast<const unsigned char *>(salt.constData()), int(salt.size()), rounds,
                          EVP_sha256(), KeyBytes, reinterpret_cast<unsigned char *>(key.data())) != 1)
        throw Error(QStringLiteral("无法由密码导出密钥。"));
    return SecretBytes(std::move(key));
}

struct CipherFree
{
    void operator()(EVP_CIPHER_CTX *c) const { EVP_CIPHER_CTX_free(c); }
};

QByteArray roundsBytes(int rounds)
{
    QByteArray b(4, '\0');
    for (int i = 0; i < 4; ++i)
        b[i] = char((rounds >> (8 * (3 - i))) & 0xff);
    return b;
}

} // namespace

Sealed seal(const QByteArray &plain, const QByteArray &password, int rounds)
{
    Sealed s;
    s.rounds = rounds;
    s.salt = randomBytes(SaltBytes);
    s.nonce = randomBytes(NonceBytes);
    const SecretBytes key = deriveKey(password, s.salt, rounds);
    std::unique_ptr<EVP_CIPHER_CTX, CipherFree> ctx(EVP_CIPHER_CTX_new());
    const QByteArray aad = Context + roundsBytes(rounds);
    int n = 0;
    QByteArray out(plain.size() + TagBytes, '\0');
    auto *o = reinterpret_cast<unsigned char *>(out.data());
    const bool ok = ctx
        && EVP_EncryptInit_ex(ctx.get(), EVP_aes_256_gcm(), nullptr, nullptr, nullptr) == 1
        && EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_SET_IVLEN, NonceBytes, nullptr) == 1
        && EVP_EncryptInit_ex(ctx.get(), nullptr, nullptr, reinterpret_cast<const unsigned char *>(key.bytes().constData()),
                              reinterpret_cast<const unsigned char *>(s.nonce.constData())) == 1
        && EVP_EncryptUpdate(ctx.get(), nullptr, &n, reinterpret_cast<const unsigned char *>(aad.constData()), int(aad.size())) == 1
        && EVP_EncryptUpdate(ctx.get(), o, &n, reinterpret_cast<const unsigned char *>(plain.constData()), int(plain.size())) == 1
        && EVP_EncryptFinal_ex(ctx.get(), o + n, &n) == 1
        && EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_GET_TAG, TagBytes, o + plain.size()) == 1;
    if (!ok)
        throw Error(QStringLiteral("无法加密签名图片。"));
    s.cipher = out;
    return s;
}

SecretBytes open(const Sealed &s, const QByteArray &password, const QString &signerName)
{
    const QString wrong = SignerStore::WrongPasswordMessage.arg(signerName);
    if (s.cipher.size() < TagBytes || s.nonce.size() != NonceBytes || s.rounds <= 0)
        throw WrongPassword(wrong);
    const SecretBytes key = deriveKey(password, s.salt, s.rounds);
    std::unique_ptr<EVP_CIPHER_CTX, CipherFree> ctx(EVP_CIPHER_CTX_new());
    const QByteArray aad = Context + roundsBytes(s.rounds);
    const qsizetype plainSize = s.cipher.size() - TagBytes;
    SecretBytes plain(QByteArray(plainSize, '\0'));
    auto *o = reinterpret_cast<unsigned char *>(plain.data());
    QByteArray tag = s.cipher.right(TagBytes);
    int n = 0;
    const bool set = ctx
        && EVP_DecryptInit_ex(ctx.get(), EVP_aes_256_gcm(), nullptr, nullptr, nullptr) == 1
        && EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_SET_IVLEN, NonceBytes, nullptr) == 1
        && EVP_DecryptInit_ex(ctx.get(), nullptr, nullptr, reinterpret_cast<const unsigned char *>(key.bytes().constData()),
                              reinterpret_cast<const unsigned char *>(s.nonce.constData())) == 1
        && EVP_DecryptUpdate(ctx.get(), nullptr, &n, reinterpret_cast<const unsigned char *>(aad.constData()), int(aad.size())) == 1
        && EVP_DecryptUpdate(ctx.get(), o, &n, reinterpret_cast<const unsigned char *>(s.cipher.constData()), int(plainSize)) == 1
        && EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_SET_TAG, TagBytes, tag.data()) == 1;
    if (!set)
        throw Error(QStringLiteral("无法解密签名图片。"));
    if (EVP_DecryptFinal_ex(ctx.get(), o + n, &n) != 1)
        throw WrongPassword(wrong);
    return plain;
}

} // namespace sealing

namespace {

const QString RoleSeparator = QStringLiteral("\n");

Signer signerFrom(Query &q)
{
    Signer s;
    s.id = q.fieldInt(QStringLiteral("ID"));
    s.name = q.fieldText(QStringLiteral("Name"));
    s.roles = q.fieldText(QStringLiteral("Roles")).split(RoleSeparator, Qt::SkipEmptyParts);
    s.unit = q.fieldText(QStringLiteral("Unit"));
    return s;
}

Signature signatureFrom(Query &q)
{
    Signature s;
    s.nodeId = q.fieldInt(QStringLiteral("NodeID"));
    s.role = q.fieldText(QStringLiteral("Role"));
    s.signerId = q.fieldInt(QStringLiteral("SignerID"));
    s.signerName = q.fieldText(QStringLiteral("SignerName"));
    s.signedAt = q.fieldText(QStringLiteral("SignedAt"));
    return s;
}

bool isPng(const QByteArray &bytes)
{
    return bytes.startsWith(QByteArrayLiteral("\x89PNG\r\n\x1a\n"));
}

} // namespace

void SignerStore::createTables(Connection &db)
{
    db.execute(QStringLiteral(
        "CREATE TABLE IF NOT EXISTS SignerTable(ID INTEGER PRIMARY KEY, Name TEXT NOT NULL UNIQUE, "
        "Roles TEXT NOT NULL, Unit TEXT NOT NULL DEFAULT '', Salt BLOB NOT NULL, Rounds INTEGER NOT NULL, "
        "Nonce BLOB NOT NULL, Picture BLOB NOT NULL)"));
    db.execute(QStringLiteral(
        "CREATE TABLE IF NOT EXISTS SignatureTable(NodeID INTEGER NOT NULL, Role TEXT NOT NULL, "
        "SignerID INTEGER NOT NULL, SignerName TEXT NOT NULL, SignedAt TEXT NOT NULL, PRIMARY KEY(NodeID, Role))"));
}

bool SignerStore::hasTables()
{
    Query q(m_db);
    q.exec(QStringLiteral("Select count(*) As n From sqlite_master Where type='table' And name In ('SignerTable','SignatureTable')"));
    return q.fieldInt(QStringLiteral("n")) == 2;
}

std::vector<Signer> SignerStore::signers()
{
    std::vector<Signer> out;
    if (!hasTables())
        return out;
    Query q(m_db);
    q.exec(QStringLiteral("Select ID, Name, Roles, Unit From SignerTable Order By ID"));
    for (; !q.eof(); q.next())
        out.push_back(signerFrom(q));
    return out;
}

std::optional<Signer> SignerStore::signer(const QString &name)
{
    if (!hasTables())
        return std::nullopt;
    Query q(m_db);
    q.setSql(QStringLiteral("Select ID, Name, Roles, Unit From SignerTable Where Name=:n"));
    q.setText(QStringLiteral("n"), name);
    q.open();
    if (q.eof())
        return std::nullopt;
    return signerFrom(q);
}

SecretBytes SignerStore::unlockPicture(const QString &name, const QByteArray &password)
{
    if (!hasTables())
        throw Error(NoSignerMessage.arg(name));
    Query q(m_db);
    q.setSql(QStringLiteral("Select Salt, Rounds, Nonce, Picture From SignerTable Where Name=:n"));
    q.setText(QStringLiteral("n"), name);
    q.open();
    if (q.eof())
        throw Error(NoSignerMessage.arg(name));
    sealing::Sealed s;
    s.salt = q.fieldBlob(QStringLiteral("Salt"));
    s.rounds = int(q.fieldInt(QStringLiteral("Rounds")));
    s.nonce = q.fieldBlob(QStringLiteral("Nonce"));
    s.cipher = q.fieldBlob(QStringLiteral("Picture"));
    q.close();
    return sealing::open(s, password, name);
}

QString SignerStore::roleProblem(const QString &role)
{
    if (role.isEmpty())
        return QStringLiteral("角色不能为空。");
    // "SignDate_" and the role make a bookmark name, which holds at most 40 characters.
    if (role.size() > 31)
        return QStringLiteral("角色“%1”太长（最多 31 个字）。").arg(role);
    for (const QChar c : role)
        if (!(c.isLetterOrNumber() || c == QLatin1Char('_')))
            return QStringLiteral("角色“%1”只能由文字、数字和下划线组成（它是表格里签名位置书签名的一部分）。").arg(role);
    return QString();
}

QString SignerStore::passwordProblem(const QByteArray &password)
{
    if (QString::fromUtf8(password).size() < 6)
        return QStringLiteral("签名密码至少要 6 个字符。");
    return QString();
}

void SignerStore::add(const Signer &signer, const QByteArray &png, const QByteArray &password)
{
    const QString name = signer.name.trimmed();
    if (name.isEmpty())
        throw Error(QStringLiteral("签名人的姓名不能为空。"));
    if (signer.roles.isEmpty())
        throw Error(QStringLiteral("签名人至少要有一个角色。"));
    for (const QString &role : signer.roles)
        if (const QString p = roleProblem(role); !p.isEmpty())
            throw Error(p);
    if (const QString p = passwordProblem(password); !p.isEmpty())
        throw Error(p);
    if (!isPng(png))
        throw Error(NotPngMessage);
    const sealing::Sealed s = sealing::seal(png, password);

    WriteTransaction transaction(m_db);
    createTables(m_db);
    Query q(m_db);
    q.setSql(QStringLiteral("Select count(*) As n From SignerTable Where Name=:n"));
    q.setText(QStringLiteral("n"), name);
    q.open();
    if (q.fieldInt(QStringLiteral("n")) > 0)
        throw Error(SignerExistsMessage.arg(name));
    q.setSql(QStringLiteral("Insert Into SignerTable(Name, Roles, Unit, Salt, Rounds, Nonce, Picture) "
                            "Values(:n, :r, :u, :s, :k, :o, :p)"));
    q.setText(QStringLiteral("n"), name);
    q.setText(QStringLiteral("r"), signer.roles.join(RoleSeparator));
    q.setText(QStringLiteral("u"), signer.unit.trimmed());
    q.setBlob(QStringLiteral("s"), s.salt);
    q.setInt(QStringLiteral("k"), s.rounds);
    q.setBlob(QStringLiteral("o"), s.nonce);
    q.setBlob(QStringLiteral("p"), s.cipher);
    q.open();
    transaction.commit();
}

void SignerStore::change(const QString &name, const QByteArray &password, const Change &change)
{
    if (change.roles) {
        if (change.roles->isEmpty())
            throw Error(QStringLiteral("签名人至少要有一个角色。"));
        for (const QString &role : *change.roles)
            if (const QString p = roleProblem(role); !p.isEmpty())
                throw Error(p);
    }
    if (change.newPassword)
        if (const QString p = passwordProblem(*change.newPassword); !p.isEmpty())
            throw Error(p);
    if (change.png && !isPng(*change.png))
        throw Error(NotPngMessage);
    // The password is checked first: a wrong one changes nothing.
    SecretBytes picture = unlockPicture(name, password);
    std::optional<sealing::Sealed> sealed;
    if (change.png || change.newPassword)
        sealed = sealing::seal(change.png ? *change.png : picture.bytes(),
                               change.newPassword ? *change.newPassword : password);
    picture.wipe();

    WriteTransaction transaction(m_db);
    Query q(m_db);
    if (change.roles) {
        q.setSql(QStringLiteral("Update SignerTable Set Roles=:r Where Name=:n"));
        q.setText(QStringLiteral("r"), change.roles->join(RoleSeparator));
        q.setText(QStringLiteral("n"), name);
        q.open();
    }
    if (change.unit) {
        q.setSql(QStringLiteral("Update SignerTable Set Unit=:u Where Name=:n"));
        q.setText(QStringLiteral("u"), change.unit->trimmed());
        q.setText(QStringLiteral("n"), name);
        q.open();
    }
    if (sealed) {
        q.setSql(QStringLiteral("Update SignerTable Set Salt=:s, Rounds=:k, Nonce=:o, Picture=:p Where Name=:n"));
        q.setBlob(QStringLiteral("s"), sealed->salt);
        q.setInt(QStringLiteral("k"), sealed->rounds);
        q.setBlob(QStringLiteral("o"), sealed->nonce);
        q.setBlob(QStringLiteral("p"), sealed->cipher);
        q.setText(QStringLiteral("n"), name);
        q.open();
    }
    if (m_db.changes() == 0 && (change.roles || change.unit || sealed))
        throw Error(NoSignerMessage.arg(name)); // removed by another writer meanwhile
    transaction.commit();
}

void SignerStore::remove(const QString &name, const QByteArray &password)
{
    const std::optional<Signer> s = signer(name);
    if (!s)
        throw Error(NoSignerMessage.arg(name));
    unlockPicture(name, password).wipe();
    WriteTransaction transaction(m_db);
    Query q(m_db);
    q.setSql(QStringLiteral("Select count(*) As n From SignatureTable Where SignerID=:i"));
    q.setInt(QStringLiteral("i"), s->id);
    q.open();
    if (const qint64 n = q.fieldInt(QStringLiteral("n")); n > 0)
        throw Error(StillSignedMessage.arg(name).arg(n));
    q.setSql(QStringLiteral("Delete From SignerTable Where ID=:i"));
    q.setInt(QStringLiteral("i"), s->id);
    q.open();
    transaction.commit();
}

std::vector<Signature> SignerStore::signatures()
{
    std::vector<Signature> out;
    if (!hasTables())
        return out;
    Query q(m_db);
    q.exec(QStringLiteral("Select * From SignatureTable Order By NodeID, Role"));
    for (; !q.eof(); q.next())
        out.push_back(signatureFrom(q));
    return out;
}

std::vector<Signature> SignerStore::signaturesOf(qint64 nodeId)
{
    std::vector<Signature> out;
    if (!hasTables())
        return out;
    Query q(m_db);
    q.setSql(QStringLiteral("Select * From SignatureTable Where NodeID=:i Order By Role"));
    q.setInt(QStringLiteral("i"), nodeId);
    for (q.open(); !q.eof(); q.next())
        out.push_back(signatureFrom(q));
    return out;
}

std::optional<Signature> SignerStore::signatureAt(qint64 nodeId, const QString &role)
{
    if (!hasTables())
        return std::nullopt;
    Query q(m_db);
    q.setSql(QStringLiteral("Select * From SignatureTable Where NodeID=:i And Role=:r"));
    q.setInt(QStringLiteral("i"), nodeId);
    q.setText(QStringLiteral("r"), role);
    q.open();
    if (q.eof())
        return std::nullopt;
    return signatureFrom(q);
}

void SignerStore::addSignature(const Signature &signature)
{
    Query q(m_db);
    q.setSql(QStringLiteral("Insert Into SignatureTable(NodeID, Role, SignerID, SignerName, SignedAt) "
                            "Values(:i, :r, :s, :n, :t)"));
    q.setInt(QStringLiteral("i"), signature.nodeId);
    q.setText(QStringLiteral("r"), signature.role);
    q.setInt(QStringLiteral("s"), signature.signerId);
    q.setText(QStringLiteral("n"), signature.signerName);
    q.setText(QStringLiteral("t"), signature.signedAt.isEmpty()
                  ? QDateTime::currentDateTime().toString(Qt::ISODate) : signature.signedAt);
    q.open();
}

void SignerStore::removeSignature(qint64 nodeId, const QString &role)
{
    Query q(m_db);
    q.setSql(QStringLiteral("Delete From SignatureTable Where NodeID=:i And Role=:r"));
    q.setInt(QStringLiteral("i"), nodeId);
    q.setText(QStringLiteral("r"), role);
    q.open();
}

} // namespace cf
