#pragma once

#include <QString>

namespace cf::cli {

// find --content: every record whose text holds text, a line per paragraph
// holding it; a look, so a file without the content index is read record by record.
int runContentFind(const QString &path, const QString &text, bool json);

} // namespace cf::cli
