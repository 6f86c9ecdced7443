#pragma once

#include "base/Error.h"

#include <QString>
#include <QStringList>
#include <QVariant>
#include <functional>
#include <memory>
#include <source_location>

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
    // Empty in the tool's first part for a command the other part holds: the
    // run is handed over to it whole (see handOver in main.cpp).
    std::function<int(const QStringList &)> run;
    // Not listed, and not for the user: one part of the tool asking the other.
    bool hidden = false;
};

// The exit status of every command.
enum Exit { ExitOk = 0, ExitFailed = 1, ExitUsage = 2 };

// The command line was wrong (unknown option, missing value, wrong number of
// arguments): exit status 2, where a failed operation is 1.
class UsageError : public Error
{
public:
    using Error::Error;
};

// Standard output's reader has gone (a closed pipe): the run ends without a message.
struct OutputClosed
{
};

// What a command's arguments say, read once by the one parser every command
// uses. The options a command takes are those its usage names: "--name VALUE"
// takes a value, "[--name]" is a flag. "--" ends the options; "-" alone is an
// argument (standard input or output).
struct ParsedArgs
{
    QStringList positional;
    bool help = false;
};
// Throws UsageError. Keeps the options for takeOption and takeFlag.
ParsedArgs parseArgs(const Command &command, const QStringList &args);

// Registers a command at static initialisation (one Registrar per command file).
// The file it stands in orders the list, so that the commands keep one order
// whichever part of the tool holds them.
struct Registrar
{
    explicit Registrar(Command command, std::source_location where = std::source_location::current());
    Registrar(Command command, const char *file);
};

// Every command, by the name of its file, then in the order registered there.
const std::vector<Command> &commands();
// The file a command is registered in (its name alone, as commands() orders them).
QString commandFile(const QString &name);

#ifdef CF_CLI_OFFICE_PROGRAM
// chengfeng-cli-office, found from this program.
QString officeProgram();
#endif

// Writes to standard output, flushed (a reader at the other end of a pipe sees
// each line as it comes); throws OutputClosed when the reader has gone, Error
// for another failed write.
void writeOutput(const char *data, size_t size);
// The errno of a failed write to standard output, 0 when every write went out.
int outputError();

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

// "-" as a file argument: standard input or output.
inline bool isStandardStream(const QString &path) { return path == QLatin1String("-"); }
// Standard input read to its end into a file named name in the run's work
// folder; its path. More than maxBytes throws.
QString standardInputFile(const QString &name, qint64 maxBytes);
// A file's bytes to standard output.
void copyToOutput(const QString &path);

// --json of the listing commands: the rows as one JSON document, an array of
// objects with these keys (English, the same in every release), on one line.
class JsonRows
{
public:
    explicit JsonRows(QStringList keys);
    // Values in the order of the keys: QString, qint64, bool, or a null QVariant.
    void add(const QVariantList &values);
    void print() const;

private:
    QStringList m_keys;
    QByteArray m_text;
    bool m_first = true;
};
// A node ID kept as text, as a JSON number (null when empty or not a number).
QVariant jsonId(const QString &id);

// Writes a file whole or not at all.
void writeFileAtomically(const QString &path, const QByteArray &bytes);
// The first value given to option name (taken: a second call gives the next
// one), or empty. args are the positional arguments, untouched.
QString takeOption(QStringList &args, const QString &name);
// Every value given to option name, in order.
QStringList takeOptions(const QString &name);
bool takeFlag(QStringList &args, const QString &name);
bool takeFlag(const QString &name);
// Throws a usage error unless args has exactly n positional values.
void expectArgs(const QStringList &args, int n, const QString &name, const QString &usage);

} // namespace cf::cli
