#pragma once

#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

namespace cf::cli {

// One subcommand of chengfeng-cli. run gets the arguments after the command
// name and returns the exit code; it throws cf::Error for a failure the user
// should read.
struct Command
{
    QString name;
    QString usage;   // "PROJECT.GZL ID OUT"
    QString summary; // one line
    QString help;    // the rest of --help
    std::function<int(const QStringList &)> run;
};

// Registers a command at static initialisation (one Registrar per command file).
struct Registrar
{
    explicit Registrar(Command command);
};

const std::vector<Command> &commands();

// Output helpers: UTF-8, one record a line, tab-separated.
void printRow(const QStringList &fields);
void printLine(const QString &line);

// printRow for many rows: the same bytes, built in one buffer and written in
// large pieces (a tree of 100,000 nodes is printed without a string per field).
class RowWriter
{
public:
    RowWriter();
    ~RowWriter();
    RowWriter(const RowWriter &) = delete;
    RowWriter &operator=(const RowWriter &) = delete;
    void field(QStringView text);
    void number(qint64 value);
    void endRow();
    void flush();

private:
    char *room(size_t bytes);
    std::unique_ptr<char[]> m_buffer;
    size_t m_size = 0;
    bool m_first = true;
};

// Writes a file whole or not at all.
void writeFileAtomically(const QString &path, const QByteArray &bytes);
// The value after --name in args (removed from args), or empty.
QString takeOption(QStringList &args, const QString &name);
bool takeFlag(QStringList &args, const QString &name);
// Throws a usage error unless args has exactly n positional values.
void expectArgs(const QStringList &args, int n, const QString &name, const QString &usage);

} // namespace cf::cli
