#include "Cli.h"

#include "base/Error.h"

#include <QSaveFile>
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

void printRow(const QStringList &fields)
{
    QStringList clean;
    // A tab or line break inside a value would break the record format.
    for (QString f : fields)
        clean << f.replace(QLatin1Char('\t'), QLatin1Char(' ')).replace(QLatin1Char('\n'), QLatin1Char(' ')).remove(QLatin1Char('\r'));
    printLine(clean.join(QLatin1Char('\t')));
}

RowWriter::RowWriter()
{
    m_buffer.reserve(1 << 16);
}

RowWriter::~RowWriter()
{
    flush();
}

void RowWriter::field(QStringView text)
{
    if (!m_first)
        m_buffer.append('\t');
    m_first = false;
    QStringEncoder encoder(QStringEncoder::Utf8, QStringEncoder::Flag::Stateless);
    const qsizetype start = m_buffer.size();
    m_buffer.resize(start + encoder.requiredSpace(text.size()));
    char *const begin = m_buffer.data() + start;
    char *const end = encoder.appendToBuffer(begin, text);
    // As printRow: a tab or line break inside a value would break the record format.
    char *out = begin;
    for (const char *in = begin; in != end; ++in) {
        if (*in == '\r')
            continue;
        *out++ = (*in == '\t' || *in == '\n') ? ' ' : *in;
    }
    m_buffer.resize(out - m_buffer.data());
}

void RowWriter::number(qint64 value)
{
    if (!m_first)
        m_buffer.append('\t');
    m_first = false;
    char digits[24];
    const auto result = std::to_chars(digits, digits + sizeof digits, value);
    m_buffer.append(digits, result.ptr - digits);
}

void RowWriter::endRow()
{
    m_buffer.append('\n');
    m_first = true;
    if (m_buffer.size() >= (1 << 16))
        flush();
}

void RowWriter::flush()
{
    if (!m_buffer.isEmpty())
        std::fwrite(m_buffer.constData(), 1, size_t(m_buffer.size()), stdout);
    m_buffer.resize(0);
}

void writeFileAtomically(const QString &path, const QByteArray &bytes)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit())
        throw Error(QStringLiteral("无法写入文件：%1").arg(path));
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
