#include "Cli.h"

#include "base/Error.h"
#include "base/FileSystem.h"
#include "base/Texts.h"
#include "base/VisibleText.h"

#include <QStringEncoder>

#include <charconv>

#include <cstdio>

namespace cf::cli {

namespace {
std::vector<Command> &registry()
{
    static std::vector<Command> list;
    return list;
}
} // namespace

Registrar::Registrar(Command command)
{
    registry().push_back(std::move(command));
}

const std::vector<Command> &commands()
{
    return registry();
}

void printLine(const QString &line)
{
    const QByteArray bytes = line.toUtf8();
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stdout);
    std::fputc('\n', stdout);
}

namespace {
// A tab or line break inside a value would break the record format; other
// control and bidi characters (a received project's names may hold terminal
// escapes) are shown as escapes.
QString cell(QString f)
{
    return text::visible(
        f.replace(QLatin1Char('\t'), QLatin1Char(' ')).replace(QLatin1Char('\n'), QLatin1Char(' ')).remove(QLatin1Char('\r')));
}

bool needsEscapes(QStringView text)
{
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        if ((u < 0x20 && u != '\t' && u != '\n' && u != '\r') || (u >= 0x7F && u <= 0x9F) || text::isBidiControl(u))
            return true;
    }
    return false;
}
} // namespace

void printRow(const QStringList &fields)
{
    QStringList clean;
    for (const QString &f : fields)
        clean << cell(f);
    printLine(clean.join(QLatin1Char('\t')));
}

namespace {
constexpr size_t RowBufferBytes = 1 << 16;
}

RowWriter::RowWriter()
    : m_buffer(new char[RowBufferBytes])
{
}

RowWriter::~RowWriter()
{
    flush();
}

char *RowWriter::room(size_t bytes)
{
    if (m_size + bytes > RowBufferBytes)
        flush();
    if (bytes > RowBufferBytes) {
        // One value larger than the buffer: the buffer grows for it.
        std::unique_ptr<char[]> larger(new char[bytes]);
        m_buffer.swap(larger);
        return m_buffer.get();
    }
    return m_buffer.get() + m_size;
}

void RowWriter::field(QStringView text)
{
    if (needsEscapes(text)) {
        const QString escaped = cell(text.toString());
        field(QStringView(escaped));
        return;
    }
    QStringEncoder encoder(QStringEncoder::Utf8, QStringEncoder::Flag::Stateless);
    char *const begin = room(size_t(encoder.requiredSpace(text.size())) + 1);
    char *out = begin;
    if (!m_first)
        *out++ = '\t';
    m_first = false;
    char *const start = out;
    char *const end = encoder.appendToBuffer(start, text);
    // As printRow: a tab or line break inside a value would break the record format.
    for (const char *in = start; in != end; ++in) {
        if (*in == '\r')
            continue;
        *out++ = (*in == '\t' || *in == '\n') ? ' ' : *in;
    }
    m_size = size_t(out - m_buffer.get());
}

void RowWriter::number(qint64 value)
{
    char *out = room(24);
    char *const begin = out;
    if (!m_first)
        *out++ = '\t';
    m_first = false;
    out = std::to_chars(out, begin + 24, value).ptr;
    m_size += size_t(out - begin);
}

void RowWriter::endRow()
{
    *room(1) = '\n';
    ++m_size;
    m_first = true;
}

void RowWriter::flush()
{
    if (m_size)
        std::fwrite(m_buffer.get(), 1, m_size, stdout);
    m_size = 0;
}

void writeFileAtomically(const QString &path, const QByteArray &bytes)
{
    fs::writeFile(path, bytes);
}

QString takeOption(QStringList &args, const QString &name)
{
    for (int i = 0; i < args.size(); ++i) {
        if (args[i] == name) {
            if (i + 1 >= args.size())
                throw Error(QStringLiteral("选项 %1 缺少取值").arg(name));
            const QString value = args[i + 1];
            args.remove(i, 2);
            return value;
        }
        if (args[i].startsWith(name + QLatin1Char('='))) {
            const QString value = args[i].mid(name.size() + 1);
            args.removeAt(i);
            return value;
        }
    }
    return {};
}

bool takeFlag(QStringList &args, const QString &name)
{
    return args.removeAll(name) > 0;
}

void expectArgs(const QStringList &args, int n, const QString &name, const QString &usage)
{
    for (const QString &a : args)
        if (a.startsWith(QLatin1String("--")))
            throw Error(QStringLiteral("未知选项：%1\n用法：chengfeng-cli %2 %3").arg(a, name, usage));
    if (args.size() != n)
        throw Error(QStringLiteral("参数个数不对\n用法：chengfeng-cli %1 %2").arg(name, usage));
}

} // namespace cf::cli
