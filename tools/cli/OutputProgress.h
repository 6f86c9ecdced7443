#pragma once

#include "records/ProjectOutput.h"

#include <QStringList>

namespace cf::cli {

// The --node options of export and print (repeatable), removed from args.
QStringList takeNodes(QStringList &args);

// One line per record on standard output (ID, then pages or the error), and a
// progress line on standard error when that is a terminal.
class OutputLines : public OutputObserver
{
public:
    // rowsToError: the record lines go to standard error (standard output carries a file).
    explicit OutputLines(bool rowsToError = false);
    bool starting(int index, int total, const QString &name) override;
    void finished(const OutputResult &result) override;
    void merging() override;
    // Ends the progress line; the exit code of the run.
    int end(const OutputRun &run);

private:
    void clearLine();
    bool m_terminal;
    bool m_rowsToError;
    bool m_lineShown = false;
};

} // namespace cf::cli
