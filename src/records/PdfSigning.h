#pragma once

#include "data/Signers.h"

#include <QDateTime>
#include <QString>

namespace cf {

// Digital signatures on the PDF files the program writes: a PAdES baseline
// signature (ETSI.CAdES.detached, SHA-256, the signer's certificate bound by
// ESS signing-certificate-v2, the signing time in the signature dictionary)
// made with a certificate and key from a PKCS#12 file. The file is read in
// memory; the key never reaches the disk.
namespace pdfsign {

struct Certificate
{
    QString path;        // the .p12 / .pfx file
    SecretBytes password; // its password
    QString reason = QStringLiteral("工程资料归档");
};

// Who the certificate names (its common name), to say whose signature it is.
// Throws cf::Error when the file cannot be read or the password is wrong.
QString signerName(const Certificate &certificate);

// Signs the PDF in path in place: the signed file replaces it atomically, and
// only when whole. A failure leaves the file as it was.
void signFile(const QString &path, const Certificate &certificate, const QDateTime &when = QDateTime::currentDateTime());

static inline const QString WrongCertificateMessage = QStringLiteral(
    "无法打开证书 %1：不是 PKCS#12 证书文件，或证书密码不对。");

} // namespace pdfsign
} // namespace cf
