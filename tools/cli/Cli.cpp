#include "Cli.h"

#include "base/Error.h"
#include "base/FileSystem.h"
#include "base/Texts.h"
#include "base/VisibleText.h"


#include <QStringEncoder>

#include <QCoreApplication>
#include <QDir>
#include <QHash>
#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>
#include <charconv>
#include <string>
#include <string_view>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace cf::cli {

namespace {
struct Registered
{
    std::string file;
    Command command;
};

std::vector<Registered> &registry()
{
    static std::vector<Registered> list;
    return list;
}

std::string fileName(const char *path)
{
    const std::string_view p(path);
    const size_t slash = p.find_last_of('/');
    return std::string(slash == std::string_view::npos ? p : p.substr(slash + 1));
}
} // namespace

Registrar::Registrar(Command command, std::source_location where)
    : Registrar(std::move(command), where.file_name())
{
}

Registrar::Registrar(Command command, const char *file)
{
    registry().push_back({fileName(file), std::move(command)});
}

const std::vector<Command> &commands()
{
    // Made once, after every static Registrar has run.
    static const std::vector<Command> list = [] {
        std::vector<Registered> sorted = registry();
        std::stable_sort(sorted.begin(), sorted.end(),
                         [](const Registered &a, const Registered &b) { return a.file < b.file; });
        std::vector<Command> out;
        for (Registered &r : sorted)
            out.push_back(std::move(r.command));
        return out;
    }();
    return list;
}

#ifdef CF_CLI_OFFICE_PROGRAM
QString officeProgram()
{
    return QDir::cleanPath(QCoreApplication::applicationDirPath() + QStringLiteral("/" CF_CLI_OFFICE_PROGRAM));
}
#endif

QString commandFile(const QString &name)
{
    for (const Registered &r : registry())
        if (r.command.name == name)
            return QString::fromStdString(r.file);
    return {};
}

namespace {
int &outputErrno()
{
    static int error = 0;
    return error;
}
} // namespace

void writeOutput(const char *data, size_t size)
{
    if (outputErrno() == EPIPE)
        throw OutputClosed();
    if (size && std::fwrite(data, 1, size, stdout) == size && std::fflush(stdout) == 0)
        return;
    if (!size && std::fflush(stdout) == 0)
        return;
    outputErrno() = errno ? errno : EIO;
    if (outputErrno() == EPIPE)
        throw OutputClosed();
    throw Error(QStringLiteral("写入标准输出失败：%1").arg(fs::systemErrorText(outputErrno())));
}

int outputError()
{
    if (!outputErrno() && std::fflush(stdout) != 0)
        outputErrno() = errno ? errno : EIO;
    return outputErrno();
}

void printLine(const QString &line)
{
    const QByteArray bytes = line.toUtf8() + '\n';
    writeOutput(bytes.constData(), size_t(bytes.size()));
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
    // A closed pipe or a failed write is kept for the end of the run (outputError).
    try {
        flush();
    } catch (...) {
    }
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
    const size_t size = m_size;
    m_size = 0;
    if (size)
        writeOutput(m_buffer.get(), size);
}

JsonRows::JsonRows(QStringList keys)
    : m_keys(std::move(keys))
    , m_text("[")
{
}

void JsonRows::add(const QVariantList &values)
{
    QJsonObject object;
    for (qsizetype i = 0; i < m_keys.size(); ++i)
        object.insert(m_keys[i], QJsonValue::fromVariant(values.value(i)));
    if (!m_first)
        m_text += ',';
    m_first = false;
    m_text += QJsonDocument(object).toJson(QJsonDocument::Compact);
}

void JsonRows::print() const
{
    const QByteArray text = m_text + "]\n";
    writeOutput(text.constData(), size_t(text.size()));
}

QVariant jsonId(const QString &id)
{
    bool ok = false;
    const qint64 n = id.toLongLong(&ok);
    return ok ? QVariant(n) : QVariant();
}

void writeFileAtomically(const QString &path, const QByteArray &bytes)
{
    fs::writeFile(path, bytes);
}

namespace {
// The options of the command being run, as parseArgs read them.
QHash<QString, QStringList> &givenOptions()
{
    static QHash<QString, QStringList> options;
    return options;
}

// The options a usage line names, and whether each takes a value: "--at NODE_ID"
// does, "[--force]" and "[--all | --flagged]" do not.
QHash<QString, bool> optionsOf(const QString &usage)
{
    QString spaced = usage;
    spaced.replace(QLatin1Char('['), QLatin1Char(' ')).replace(QLatin1Char('('), QLatin1Char(' '));
    const QStringList tokens = spaced.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    QHash<QString, bool> options;
    for (qsizetype i = 0; i < tokens.size(); ++i) {
        QString name = tokens[i];
        if (!name.startsWith(QLatin1String("--")))
            continue;
        const bool closed = name.endsWith(QLatin1Char(']')) || name.endsWith(QLatin1Char(')'));
        while (name.endsWith(QLatin1Char(']')) || name.endsWith(QLatin1Char(')')))
            name.chop(1);
        const QString next = i + 1 < tokens.size() ? tokens[i + 1] : QString();
        options[name] = !closed && !next.isEmpty() && !next.startsWith(QLatin1Char('-')) && next != QLatin1String("|");
    }
    return options;
}
} // namespace

ParsedArgs parseArgs(const Command &command, const QStringList &args)
{
    const QHash<QString, bool> known = optionsOf(command.usage);
    const QString usage = QStringLiteral("\n用法：chengfeng-cli %1 %2").arg(command.name, command.usage);
    givenOptions().clear();
    ParsedArgs parsed;
    bool optionsEnd = false;
    for (qsizetype i = 0; i < args.size(); ++i) {
        const QString &a = args[i];
        if (optionsEnd || a == QLatin1String("-") || !a.startsWith(QLatin1Char('-'))) {
            parsed.positional << a;
        } else if (a == QLatin1String("--")) {
            optionsEnd = true;
        } else if (a == QLatin1String("-h") || a == QLatin1String("--help")) {
            parsed.help = true;
        } else {
            const qsizetype eq = a.indexOf(QLatin1Char('='));
            const QString name = eq < 0 ? a : a.left(eq);
            const auto option = known.constFind(name);
            if (option == known.constEnd())
                throw UsageError(QStringLiteral("未知选项：%1%2").arg(name, usage));
            if (!*option) {
                if (eq >= 0)
                    throw UsageError(QStringLiteral("选项 %1 不带取值%2").arg(name, usage));
                givenOptions()[name] << QString();
            } else if (eq >= 0) {
                givenOptions()[name] << a.mid(eq + 1);
            } else {
                if (i + 1 >= args.size())
                    throw UsageError(QStringLiteral("选项 %1 缺少取值%2").arg(name, usage));
                givenOptions()[name] << args[++i];
            }
        }
    }
    return parsed;
}

QString takeOption(QStringList &, const QString &name)
{
    QStringList &values = givenOptions()[name];
    return values.isEmpty() ? QString() : values.takeFirst();
}

QStringList takeOptions(const QString &name)
{
    return givenOptions().take(name);
}

bool takeFlag(const QString &name)
{
    return !givenOptions().take(name).isEmpty();
}

bool takeFlag(QStringList &, const QString &name)
{
    return takeFlag(name);
}

void expectArgs(const QStringList &args, int n, const QString &name, const QString &usage)
{
    if (args.size() != n)
        throw UsageError(QStringLiteral("参数个数不对\n用法：chengfeng-cli %1 %2").arg(name, usage));
}

} // namespace cf::cli
