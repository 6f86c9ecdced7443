#pragma once

#include "records/PdfSigning.h"

#include <QStringList>

#include <optional>

namespace cf {
class OfficeProcess;
class ProjectSession;
}

namespace cf::cli {

// --sign CERT.p12 and --cert-password-fd FD of the commands that write PDF
// files: the certificate, its password read (from the descriptor or the
// terminal) and tried at once, so a wrong one fails before any record is
// converted. nullopt without --sign.
std::optional<pdfsign::Certificate> takeCertificate();
inline const QString CertificateUsage = QStringLiteral("[--sign CERT.p12] [--cert-password-fd FD]");
inline const QString CertificateHelp = QStringLiteral(
    "--sign CERT.p12：用 PKCS#12 证书对写出的每个 PDF 进行数字签名（PAdES），证书密码从终端输入，"
    "或用 --cert-password-fd FD 从文件描述符读取。\n");

// When the project has signers, the records below nodes whose signature
// places are still blank are listed on standard error before the output.
void warnUnsigned(ProjectSession &session, OfficeProcess *office, const QStringList &nodes);

} // namespace cf::cli
