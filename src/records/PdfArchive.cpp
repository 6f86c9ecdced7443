#include "records/PdfArchive.h"

#include "base/Error.h"
#include "base/FileSystem.h"
#include "records/PageNumbers.h"

#include <qpdf/ClosedFileInputSource.hh>
#include <qpdf/Pipeline.hh>
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFObjectHandle.hh>
#include <qpdf/QPDFPageDocumentHelper.hh>
#include <qpdf/QPDFWriter.hh>

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <exception>

namespace cf {

namespace {

std::string local(const QString &path)
{
    return QFile::encodeName(path).toStdString();
}

QString reason(const std::exception &e)
{
    return QString::fromLocal8Bit(e.what()).section(QLatin1Char('\n'), 0, 0);
}

// The merged document's bytes, every write checked, into the file that replaces the target.
class OutputPipeline : public Pipeline
{
public:
    explicit OutputPipeline(fs::OutputFile &file)
        : Pipeline("merged PDF", nullptr)
        , m_file(file)
    {
    }
    void write(unsigned char const *data, size_t len) override
    {
        m_file.write(reinterpret_cast<const char *>(data), qint64(len));
    }
    void finish() override {}

private:
    fs::OutputFile &m_file;
};

// A PDF cut short (a full disk, a writer that stopped) still opens: qpdf
// rebuilds what it can, with warnings. Whole means none were needed.
// A whole PDF ends with its end-of-file mark.
void checkEnd(const QString &pdf)
{
    QFile file(pdf);
    if (!file.open(QIODevice::ReadOnly) || file.size() == 0)
        throw Error(QStringLiteral("PDF 文件 %1 是空的").arg(QFileInfo(pdf).fileName()));
    file.seek(qMax<qint64>(0, file.size() - 1024));
    if (!file.read(1024).contains("%%EOF"))
        throw Error(QStringLiteral("PDF 文件 %1 不完整").arg(QFileInfo(pdf).fileName()));
}

int completePages(const QString &pdf)
{
    checkEnd(pdf);
    QPDF q;
    q.setSuppressWarnings(true);
    q.processFile(local(pdf).c_str());
    const int pages = int(QPDFPageDocumentHelper(q).getAllPages().size());
    if (q.anyWarnings())
        throw Error(QStringLiteral("PDF 文件 %1 不完整").arg(QFileInfo(pdf).fileName()));
    return pages;
}

// Adds items below parent; returns how many there are at this level.
int addOutline(QPDF &pdf, QPDFObjectHandle parent, const std::vector<PdfOutline> &items,
               const std::vector<QPDFObjectHandle> &pages)
{
    QPDFObjectHandle previous;
    int count = 0;
    for (const PdfOutline &item : items) {
        if (item.page < 0 || size_t(item.page) >= pages.size())
            continue;
        QPDFObjectHandle entry = pdf.makeIndirectObject(QPDFObjectHandle::newDictionary());
        entry.replaceKey("/Title", QPDFObjectHandle::newUnicodeString(item.title.toStdString()));
        entry.replaceKey("/Parent", parent);
        entry.replaceKey("/Dest", QPDFObjectHandle::newArray({pages[size_t(item.page)], QPDFObjectHandle::newName("/XYZ"),
                                                              QPDFObjectHandle::newNull(), QPDFObjectHandle::newNull(),
                                                              QPDFObjectHandle::newNull()}));
        if (previous.isInitialized()) {
            previous.replaceKey("/Next", entry);
            entry.replaceKey("/Prev", previous);
        } else {
            parent.replaceKey("/First", entry);
        }
        previous = entry;
        ++count;
        // Closed: a project of thousands of records opens one level at a time.
        if (const int below = addOutline(pdf, entry, item.children, pages))
            entry.replaceKey("/Count", QPDFObjectHandle::newInteger(-below));
    }
    if (previous.isInitialized())
        parent.replaceKey("/Last", previous);
    return count;
}

const QString Producer = QStringLiteral("澄枫工程资料软件");

// The XMP packet of a PDF/A-2b file with the title and producer of its document information.
QPDFObjectHandle archiveMetadata(QPDF &pdf, const QString &title)
{
    const QString xmp = QStringLiteral(
                            "<?xpacket begin=\"\uFEFF\" id=\"W5M0MpCehiHzreSzNTczkc9d\"?>\n"
                            "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\">\n"
                            " <rdf:RDF xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\">\n"
                            "  <rdf:Description rdf:about=\"\" xmlns:pdfaid=\"http://www.aiim.org/pdfa/ns/id/\"\n"
                            "    xmlns:pdf=\"http://ns.adobe.com/pdf/1.3/\" xmlns:dc=\"http://purl.org/dc/elements/1.1/\">\n"
                            "   <pdfaid:part>2</pdfaid:part>\n"
                            "   <pdfaid:conformance>B</pdfaid:conformance>\n"
                            "   <pdf:Producer>%1</pdf:Producer>\n"
                            "   <dc:title><rdf:Alt><rdf:li xml:lang=\"x-default\">%2</rdf:li></rdf:Alt></dc:title>\n"
                            "  </rdf:Description>\n"
                            " </rdf:RDF>\n"
                            "</x:xmpmeta>\n"
                            "<?xpacket end=\"w\"?>")
                            .arg(Producer.toHtmlEscaped(), title.toHtmlEscaped());
    QPDFObjectHandle stream = QPDFObjectHandle::newStream(&pdf, xmp.toUtf8().toStdString());
    stream.getDict().replaceKey("/Type", QPDFObjectHandle::newName("/Metadata"));
    stream.getDict().replaceKey("/Subtype", QPDFObjectHandle::newName("/XML"));
    return stream;
}

} // namespace

struct PdfMerge::Impl
{
    QPDF out;
    QPDFPageDocumentHelper outPages {out};
    // Only the files must stay until the merged file is written (the page
    // contents are read from them then); each source's parsed objects go as
    // soon as its pages are copied, so memory holds the copies alone.
    std::vector<QPDFObjectHandle> pages;
    // The first file's PDF/A parts (output intent, metadata), copied in case they are wanted.
    std::vector<std::pair<std::string, QPDFObjectHandle>> archiveParts;
    NumberFontObject numberFont; // made at the first stamp
};

PdfMerge::PdfMerge()
    : d(std::make_unique<Impl>())
{
    d->out.emptyPDF();
    d->out.setSuppressWarnings(true);
}

PdfMerge::~PdfMerge() = default;

int PdfMerge::add(const QString &pdf)
{
    const int first = int(d->pages.size());
    checkEnd(pdf);
    try {
        QPDF source;
        source.setSuppressWarnings(true);
        auto input = std::make_shared<ClosedFileInputSource>(local(pdf).c_str());
        input->stayOpen(true);
        source.processInputSource(input);
        for (QPDFPageObjectHelper &page : QPDFPageDocumentHelper(source).getAllPages()) {
            d->outPages.addPage(page, false);
            d->pages.push_back(d->out.getAllPages().back());
        }
        if (first == 0) {
            QPDFObjectHandle root = source.getRoot();
            for (const char *key : {"/OutputIntents", "/Metadata", "/MarkInfo"}) {
                if (!root.hasKey(key))
                    continue;
                QPDFObjectHandle value = root.getKey(key);
                // Only indirect objects cross between files.
                if (!value.isIndirect())
                    value = source.makeIndirectObject(value);
                d->archiveParts.emplace_back(key, d->out.copyForeignObject(value));
            }
        }
        input->stayOpen(false);
        if (source.anyWarnings())
            throw Error(QStringLiteral("PDF 文件 %1 不完整").arg(QFileInfo(pdf).fileName()));
    } catch (const Error &) {
        throw;
    } catch (const std::exception &e) {
        throw Error(QStringLiteral("无法读取 PDF 文件 %1：%2").arg(QFileInfo(pdf).fileName(), reason(e)));
    }
    return first;
}

int PdfMerge::pageCount() const
{
    return int(d->pages.size());
}

void PdfMerge::stampNumber(int page, int number)
{
    if (page < 0 || size_t(page) >= d->pages.size())
        return;
    if (!d->numberFont.font.isInitialized())
        d->numberFont = makeNumberFont(d->out);
    stampPageNumber(d->out, d->pages[size_t(page)], d->numberFont, number);
}

void PdfMerge::write(const QString &path, const QString &title, const std::vector<PdfOutline> &outline, bool pdfA,
                     const std::function<void(const QString &)> &finish)
{
    fs::OutputFile file(path);
    try {
        QPDFObjectHandle root = d->out.getRoot();
        QPDFObjectHandle outlines = d->out.makeIndirectObject(QPDFObjectHandle::newDictionary());
        outlines.replaceKey("/Type", QPDFObjectHandle::newName("/Outlines"));
        const int top = addOutline(d->out, outlines, outline, d->pages);
        outlines.replaceKey("/Count", QPDFObjectHandle::newInteger(top));
        root.replaceKey("/Outlines", outlines);
        if (top > 0)
            root.replaceKey("/PageMode", QPDFObjectHandle::newName("/UseOutlines"));
        if (pdfA)
            for (const auto &[key, value] : d->archiveParts)
                root.replaceKey(key, value);
        QPDFObjectHandle info = d->out.makeIndirectObject(QPDFObjectHandle::newDictionary());
        info.replaceKey("/Title", QPDFObjectHandle::newUnicodeString(title.toStdString()));
        info.replaceKey("/Producer", QPDFObjectHandle::newUnicodeString(Producer.toStdString()));
        d->out.getTrailer().replaceKey("/Info", info);
        // An archive's metadata must say what the document information says.
        if (pdfA)
            root.replaceKey("/Metadata", archiveMetadata(d->out, title));

        OutputPipeline pipeline(file);
        QPDFWriter writer(d->out);
        writer.setOutputPipeline(&pipeline);
        writer.write();
        // A page whose file could not be read again would be written empty without a word.
        if (d->out.anyWarnings())
            throw Error(QStringLiteral("合并时无法读取记录的 PDF"));
    } catch (const Error &) {
        throw;
    } catch (const std::exception &e) {
        throw Error(QStringLiteral("无法写入文件 %1：%2").arg(path, reason(e)));
    }
    const int expected = pageCount();
    file.commit([&](const QString &written) {
        int pages = -1;
        try {
            pages = completePages(written);
        } catch (const std::exception &) {
        }
        if (pages != expected) {
            const QString space = fs::spaceProblem(written, path);
            throw Error(space.isEmpty() ? QStringLiteral("合并的 PDF 写得不完整：%1").arg(path) : space);
        }
        if (finish)
            finish(written);
    });
}

int PdfMerge::pageCount(const QString &pdf)
{
    try {
        return completePages(pdf);
    } catch (const Error &) {
        throw;
    } catch (const std::exception &e) {
        throw Error(QStringLiteral("无法读取 PDF 文件 %1：%2").arg(QFileInfo(pdf).fileName(), reason(e)));
    }
}

} // namespace cf
