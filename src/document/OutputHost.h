#pragma once

#include "base/WordCheck.h"

#include <QHash>
#include <QString>
#include <QStringList>

namespace cf {

class OfficeProcess;

// A hidden host on the office for output only: it loads a document file
// read-only, turns it into a PDF or a print job, and closes it. It never stores
// a document and never touches the project window's frame.
class OutputHost
{
public:
    // office is not owned and must outlive the host.
    explicit OutputHost(OfficeProcess *office);

    struct PrintOptions
    {
        QString printer;  // the office's printer name; empty: its default printer
        QString toFile;   // print into this file instead of on the printer
        int copies = 1;
        bool collate = true;
    };

    // How the office opens path, hidden and read-only, asking no one: Whole for
    // a text document, Encrypted when it asked for a password, NotWord for
    // another kind of document or plain text, Damaged when it cannot read it.
    word::Verdict inspect(const QString &path);

    // Writes the document in path as a PDF file (the office's writer_pdf_Export);
    // pdfA: PDF/A-2b. Throws cf::Error with the reason the document cannot be converted.
    // texts, when given: the text of each of its bookmarks that the document has, read in the same load.
    void exportPdf(const QString &path, const QString &pdfPath, bool pdfA, QHash<QString, QString> *texts = nullptr);
    // Prints the document in path and waits for the job; returns its number of pages.
    int print(const QString &path, const PrintOptions &options);

    // The system's printers and its default one (empty: none). The office's own
    // fallback printer, there when the system has none, prints nowhere: never used.
    static QStringList systemPrinters();
    static QString systemDefaultPrinter();

    static inline const QString DamagedMessage = QStringLiteral("文档已损坏或不是文字处理文档");
    static inline const QString PasswordMessage = QStringLiteral("文档已损坏或有打开密码");

private:
    OfficeProcess *m_office;
};

} // namespace cf
