#pragma once

#include <functional>

#include <QString>

#include <memory>
#include <vector>

class QPDF;

namespace cf {

// One entry of a merged PDF's outline: a title that points at a page of the
// merged document (0-based), and the entries below it.
struct PdfOutline
{
    QString title;
    int page = 0;
    std::vector<PdfOutline> children;
};

// Merges PDF files into one, with an outline and a title. The pages' contents
// are read from the files when the result is written, so the files must stay
// until then; no content stream is held in memory, and the files are not kept
// open between reads (thousands of them would run out of descriptors).
class PdfMerge
{
public:
    PdfMerge();
    ~PdfMerge();
    PdfMerge(const PdfMerge &) = delete;
    PdfMerge &operator=(const PdfMerge &) = delete;

    // Appends the pages of pdf; returns the index of its first page in the
    // merged document. Throws cf::Error for a file that is not a readable PDF.
    int add(const QString &pdf);
    int pageCount() const;
    // Stamps number at the bottom right of the merged document's page (0-based).
    void stampNumber(int page, int number);
    // Writes the merged document to path (see fs::OutputFile), replacing it only
    // once it is written, synced and read back whole with all its pages.
    // pdfA: the first file's output intent and metadata go along.
    // finish, when given, sees the whole written file before it is put in place (a signature).
    void write(const QString &path, const QString &title, const std::vector<PdfOutline> &outline, bool pdfA,
               const std::function<void(const QString &)> &finish = {});

    // The number of pages of a PDF file; throws cf::Error for one that is
    // empty or cut short, even where qpdf could rebuild it.
    static int pageCount(const QString &pdf);

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};

} // namespace cf
