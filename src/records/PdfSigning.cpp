/*
 * Signs a PDF in place with the key and certificate of a PKCS#12 file. The PDF is first rewritten
 * in memory with a signature field whose byte range and signature value are placeholders of fixed
 * width. The real range is then written over its placeholder, the bytes around the signature slot
 * are signed, and the hex of the result goes into the slot. None of these patches may change the
 * length of the data, since the range holds offsets into it. The file on disk is replaced only as
 * the last step, and failures surface as exceptions before that.
 */
#include "records/PdfSigning.h"

#include "base/Error.h"

#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSaveFile>
#include <QTimeZone>

#include <openssl/bio.h>
#include <openssl/cms.h>
#include <openssl/ess.h>
#include <openssl/evp.h>
#include <openssl/pkcs12.h>
#include <openssl/provider.h>
#include <openssl/x509.h>

#include <qpdf/QPDF.hh>
#include <qpdf/QPDFObjectHandle.hh>
#include <qpdf/QPDFPageDocumentHelper.hh>
#include <qpdf/QPDFWriter.hh>

#include <memory>

namespace cf::pdfsign {

namespace {

// Room for the signature: a certificate chain of a few RSA-4096 certificates.
constexpr int ContentsBytes = 16384;
// The last three numbers are as wide as real ones can get, so the real range fits in their place.
// The pattern in signFile looks for these same numbers; change both together.
const QByteArray RangePlaceholder = QByteArrayLiteral("[0 1000000000 1000000000 1000000000]");
constexpr qint64 MaxPdfBytes = qint64(2) * 1024 * 1024 * 1024;

// Owns what PKCS12_parse hands out. The free functions accept null, so a load that throws halfway
// still cleans up. Pass it by reference: a copy would free the same pointers twice.
struct Loaded
{
    EVP_PKEY *key = nullptr;
    X509 *cert = nullptr;
    STACK_OF(X509) *chain = nullptr;
    ~Loaded()
    {
        EVP_PKEY_free(key);
        X509_free(cert);
        sk_X509_pop_free(chain, X509_free);
    }
};

void load(const Certificate &c, Loaded &out)
{
    QFile f(c.path);
    // A missing file has size 0 and fails at open instead. The size limit keeps a wrongly chosen
    // large file from being read whole.
    if (QFileInfo(c.path).size() > 1024 * 1024 || !f.open(QIODevice::ReadOnly))
        throw Error(WrongCertificateMessage.arg(c.path));
    const QByteArray bytes = f.readAll();
    // Files made by older tools seal their keys with ciphers only the legacy provider has.
    static const bool legacy = [] {
        // The last argument keeps the default provider available as a fallback; loading a provider
        // explicitly would otherwise switch that off. The result is ignored because files with
        // modern ciphers open without the legacy provider.
        OSSL_PROVIDER_try_load(nullptr, "legacy", 1);
        return true;
    }();
    Q_UNUSED(legacy);
    // The BIO reads from bytes without copying, so bytes must outlive it.
    std::unique_ptr<BIO, decltype(&BIO_free)> bio(BIO_new_mem_buf(bytes.constData(), int(bytes.size())), BIO_free);
    std::unique_ptr<PKCS12, decltype(&PKCS12_free)> p12(d2i_PKCS12_bio(bio.get(), nullptr), PKCS12_free);
    const QByteArray password = c.password.bytes() + QByteArray(1, '\0');
    // Parsing can succeed for a file that holds no key or no certificate, hence the two extra
    // checks. The chain may stay null.
    if (!p12 || PKCS12_parse(p12.get(), password.constData(), &out.key, &out.cert, &out.chain) != 1 || !out.key || !out.cert)
        throw Error(WrongCertificateMessage.arg(c.path));
}

// Takes the first common name when there are several. Without one the result is empty, and
// prepared then leaves out /Name.
QString commonName(X509 *cert)
{
    X509_NAME *name = X509_get_subject_name(cert);
    const int i = X509_NAME_get_index_by_NID(name, NID_commonName, -1);
    if (i < 0)
        return QString();
    ASN1_STRING *data = X509_NAME_ENTRY_get_data(X509_NAME_get_entry(name, i));
    unsigned char *utf8 = nullptr;
    const int n = ASN1_STRING_to_UTF8(&utf8, data);
    if (n < 0)
        return QString();
    const QString text = QString::fromUtf8(reinterpret_cast<const char *>(utf8), n);
    OPENSSL_free(utf8);
    return text;
}

// The detached CMS signature of data, as PAdES baseline B wants it.
QByteArray cmsSignature(const Loaded &l, const QByteArray &data, const QDateTime &when)
{
    std::unique_ptr<BIO, decltype(&BIO_free)> in(BIO_new_mem_buf(data.constData(), int(data.size())), BIO_free);
    // CMS_PARTIAL puts off the signing until CMS_final, so that attributes can still be added.
    // CMS_BINARY keeps line endings from being translated, which would change the digest.
    const unsigned flags = CMS_DETACHED | CMS_BINARY | CMS_PARTIAL | CMS_NOSMIMECAP;
    std::unique_ptr<CMS_ContentInfo, decltype(&CMS_ContentInfo_free)> cms(
        CMS_sign(nullptr, nullptr, l.chain, nullptr, flags), CMS_ContentInfo_free);
    if (!cms)
        throw Error(QStringLiteral("无法生成数字签名。"));
    // The signer info belongs to cms and must not be freed here.
    CMS_SignerInfo *si = CMS_add1_signer(cms.get(), l.cert, l.key, EVP_sha256(), flags);
    if (!si)
        throw Error(QStringLiteral("证书的密钥不能用于签名。"));
    std::unique_ptr<ESS_SIGNING_CERT_V2, decltype(&ESS_SIGNING_CERT_V2_free)> binding(
        OSSL_ESS_signing_cert_v2_new_init(EVP_sha256(), l.cert, nullptr, 0), ESS_SIGNING_CERT_V2_free);
    unsigned char *der = nullptr;
    const int derSize = binding ? i2d_ESS_SIGNING_CERT_V2(binding.get(), &der) : -1;
    const bool bound = derSize > 0
        && CMS_signed_add1_attr_by_NID(si, NID_id_smime_aa_signingCertificateV2, V_ASN1_SEQUENCE, der, derSize) == 1;
    // The attribute holds its own copy, so the encoding is freed here, ahead of the checks that
    // may throw.
    OPENSSL_free(der);
    // The same time as the dictionary's, rather than the moment the engine gets to it.
    std::unique_ptr<ASN1_TIME, decltype(&ASN1_TIME_free)> time(ASN1_TIME_set(nullptr, time_t(when.toSecsSinceEpoch())),
                                                               ASN1_TIME_free);
    const bool timed = time && CMS_signed_add1_attr_by_NID(si, NID_pkcs9_signingTime, time->type, time.get(), -1) == 1;
    // Both signed attributes must be in place by now, because CMS_final computes the signature
    // over them.
    if (!bound || !timed || CMS_final(cms.get(), in.get(), nullptr, flags) != 1)
        throw Error(QStringLiteral("无法生成数字签名。"));
    unsigned char *out = nullptr;
    const int n = i2d_CMS_ContentInfo(cms.get(), &out);
    if (n <= 0)
        throw Error(QStringLiteral("无法生成数字签名。"));
    QByteArray signature(reinterpret_cast<const char *>(out), n);
    OPENSSL_free(out);
    return signature;
}

// For 2024-05-06 07:08:09 at UTC+8, the offset is 480 minutes and the result
// D:20240506070809+08'00'. At -210 minutes the sign is taken first and the rest from the absolute
// value, giving -03'30'.
QString pdfDate(const QDateTime &when)
{
    const int offset = when.offsetFromUtc() / 60;
    return when.toString(QStringLiteral("'D:'yyyyMMddHHmmss"))
        + (offset == 0 ? QStringLiteral("Z")
                       : QStringLiteral("%1%2'%3'").arg(offset < 0 ? QLatin1Char('-') : QLatin1Char('+'))
                             .arg(qAbs(offset) / 60, 2, 10, QLatin1Char('0'))
                             .arg(qAbs(offset) % 60, 2, 10, QLatin1Char('0')));
}

// The PDF rewritten with an empty signature field over its first page.
QByteArray prepared(const QString &path, const QString &signer, const QString &reason, const QDateTime &when)
{
    QPDF pdf;
    pdf.setSuppressWarnings(true);
    pdf.processFile(QFile::encodeName(path).constData());
    std::vector<QPDFPageObjectHelper> pages = QPDFPageDocumentHelper(pdf).getAllPages();
    if (pages.empty())
        throw Error(QStringLiteral("PDF 文件没有页面，不能签名：%1").arg(path));
    QPDFObjectHandle sig = QPDFObjectHandle::parse("<< /Type /Sig /Filter /Adobe.PPKLite /SubFilter /ETSI.CAdES.detached >>");
    sig.replaceKey("/ByteRange", QPDFObjectHandle::parse(RangePlaceholder.toStdString()));
    // Written out as hex, the 16384 zero bytes become 32768 zeros between angle brackets, the slot
    // signFile searches for.
    sig.replaceKey("/Contents", QPDFObjectHandle::newString(std::string(ContentsBytes, '\0')));
    sig.replaceKey("/M", QPDFObjectHandle::newString(pdfDate(when).toStdString()));
    sig.replaceKey("/Reason", QPDFObjectHandle::newUnicodeString(reason.toStdString()));
    if (!signer.isEmpty())
        sig.replaceKey("/Name", QPDFObjectHandle::newUnicodeString(signer.toStdString()));
    sig = pdf.makeIndirectObject(sig);

    QPDFObjectHandle page = pages.front().getObjectHandle();
    // Field and widget are one object, so it is listed both in the page's /Annots and in the
    // form's /Fields. The empty rectangle makes it invisible; flags 132 are Print (4) plus Locked
    // (128).
    QPDFObjectHandle field = pdf.makeIndirectObject(QPDFObjectHandle::parse(
        "<< /Type /Annot /Subtype /Widget /FT /Sig /Rect [0 0 0 0] /F 132 >>"));
    field.replaceKey("/V", sig);
    field.replaceKey("/P", page);
    field.replaceKey("/T", QPDFObjectHandle::newUnicodeString(
                               QStringLiteral("签名%1").arg(when.toString(QStringLiteral("yyyyMMddHHmmss"))).toStdString()));
    QPDFObjectHandle annots = page.getKey("/Annots");
    // An existing array is extended, so the page keeps its other annotations. Handles share their
    // object, so appending after replaceKey still reaches the page.
    if (!annots.isArray()) {
        annots = QPDFObjectHandle::newArray();
        page.replaceKey("/Annots", annots);
    }
    annots.appendItem(field);
    QPDFObjectHandle root = pdf.getRoot();
    QPDFObjectHandle form = root.getKey("/AcroForm");
    if (!form.isDictionary()) {
        form = pdf.makeIndirectObject(QPDFObjectHandle::newDictionary());
        root.replaceKey("/AcroForm", form);
    }
    QPDFObjectHandle fields = form.getKey("/Fields");
    if (!fields.isArray()) {
        fields = QPDFObjectHandle::newArray();
        form.replaceKey("/Fields", fields);
    }
    fields.appendItem(field);
    // 3 is SignaturesExist (1) plus AppendOnly (2).
    form.replaceKey("/SigFlags", QPDFObjectHandle::newInteger(3));

    QPDFWriter writer(pdf);
    writer.setOutputMemory();
    // The signature dictionary must stand in the file as written, to be filled in.
    writer.setObjectStreamMode(qpdf_o_disable);
    writer.write();
    std::shared_ptr<Buffer> buffer = writer.getBufferSharedPointer();
    return QByteArray(reinterpret_cast<const char *>(buffer->getBuffer()), qsizetype(buffer->getSize()));
}

} // namespace

QString signerName(const Certificate &certificate)
{
    Loaded l;
    load(certificate, l);
    return commonName(l.cert);
}

void signFile(const QString &path, const Certificate &certificate, const QDateTime &when)
{
    if (QFileInfo(path).size() > MaxPdfBytes)
        throw Error(QStringLiteral("PDF 文件太大，不能签名：%1").arg(path));
    Loaded l;
    // Loaded before the PDF is touched, so a wrong password fails before the costly rewrite.
    load(certificate, l);
    QByteArray pdf;
    try {
        pdf = prepared(path, commonName(l.cert), certificate.reason, when);
    } catch (const std::exception &e) {
        // Errors that already carry their own message, such as the one for a PDF without pages,
        // pass through; those from qpdf get a general one.
        if (const auto *error = dynamic_cast<const Error *>(&e))
            throw *error;
        throw Error(QStringLiteral("无法读取要签名的 PDF 文件：%1").arg(path));
    }

    // The signature covers everything but its own hex string.
    const QByteArray zeros = QByteArray(2 * ContentsBytes, '0');
    const qsizetype open = pdf.indexOf('<' + zeros + '>');
    const QRegularExpression rangeText(QStringLiteral("/ByteRange\\s*\\[\\s*0\\s+1000000000\\s+1000000000\\s+1000000000\\s*\\]"));
    // Latin-1 maps each byte to one character, so positions in the match are also byte offsets in
    // pdf.
    const QRegularExpressionMatch range = rangeText.match(QString::fromLatin1(pdf));
    // Exactly one empty slot must exist; with two it would be unclear which belongs to this
    // signature.
    if (open < 0 || !range.hasMatch() || pdf.indexOf('<' + zeros + '>', open + 1) >= 0)
        throw Error(QStringLiteral("无法在 PDF 中放入签名：%1").arg(path));
    const qsizetype close = open + zeros.size() + 2;
    // With the slot at 60000 in a file of 100000 bytes, close is 60000 + 32768 + 2 = 92770 and the
    // tail 7230 bytes. The range leaves out the angle brackets as well as the digits.
    QByteArray ranges = QStringLiteral("/ByteRange [0 %1 %2 %3]").arg(open).arg(close).arg(pdf.size() - close).toLatin1();
    if (ranges.size() > range.capturedLength())
        throw Error(QStringLiteral("无法在 PDF 中放入签名：%1").arg(path));
    // Spaces make up the difference in length, so open and close stay valid.
    ranges.append(QByteArray(range.capturedLength() - ranges.size(), ' '));
    pdf.replace(range.capturedStart(), range.capturedLength(), ranges);

    // The range has to be filled in before this, as it lies within the signed bytes.
    const QByteArray signature = cmsSignature(l, pdf.left(open) + pdf.mid(close), when);
    const QByteArray hex = signature.toHex();
    if (hex.size() > zeros.size())
        throw Error(QStringLiteral("证书链太长，签名放不进 PDF。"));
    // A shorter signature leaves zeros behind it as padding: 3000 bytes fill 6000 digits and 26768
    // zeros remain.
    pdf.replace(open + 1, hex.size(), hex);

    // QSaveFile writes to a temporary file and renames it on commit. Without a successful commit
    // the original stays.
    QSaveFile out(path);
    if (!out.open(QIODevice::WriteOnly) || out.write(pdf) != pdf.size() || !out.commit())
        throw Error(QStringLiteral("无法写入签名的 PDF 文件：%1（%2）").arg(path, out.errorString()));
}

} // namespace cf::pdfsign
