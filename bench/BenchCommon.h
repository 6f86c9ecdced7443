#pragma once

// What the benchmarks share: timing, the median of the rounds, the office they
// measure on, and the projects they generate (the seeded one is shared with
// the tests).
#include "SeedProject.h"

#include "base/AppFolder.h"
#include "base/WorkDir.h"
#include "data/Database.h"
#include "data/Passwords.h"
#include "data/ProjectFile.h"
#include "document/OfficeProcess.h"

#include <QDir>
#include <QFile>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

namespace cf::bench {

// Milliseconds f takes.
inline double timeIt(const std::function<void()> &f)
{
    QElapsedTimer t;
    t.start();
    f();
    return double(t.nsecsElapsed()) / 1e6;
}

// The middle round (of an even number, the upper of the two); 0 without rounds.
inline double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

// The application folder app, and a working folder inside dir.
inline void useFolders(const QString &app, const QTemporaryDir &dir)
{
    AppFolder::setPath(app);
    WorkDir::setPath(dir.filePath(QStringLiteral("work")) + QLatin1Char('/'));
    QDir().mkpath(WorkDir::path());
}

// A file of bytes 'x's in folder, for the stored documents of generated projects.
inline QString writeFiller(const QString &folder, qint64 bytes)
{
    const QString path = QDir(folder).filePath(QStringLiteral("blob"));
    QFile f(path);
    f.open(QIODevice::WriteOnly);
    f.write(QByteArray(bytes, 'x'));
    f.close();
    return path;
}

// An office on a profile inside dir.
inline OfficeProcess::Options officeOptions(const QTemporaryDir &dir)
{
    OfficeProcess::Options options;
    options.profileDir = dir.filePath(QStringLiteral("profile"));
    return options;
}

// Starts office and waits for it; false, said on standard error, when it does not come up.
inline bool startOffice(OfficeProcess &office)
{
    office.start();
    if (!office.waitUntilReady(120000)) {
        std::fprintf(stderr, "office did not start: %s\n", qPrintable(office.errorString()));
        return false;
    }
    return true;
}

// A new, empty encrypted database of that kind at path, db connected to it.
inline void createDatabase(Connection &db, const QString &path, PasswordKind kind)
{
    Connection::createEmpty(path, Passwords::password(kind));
    db.setPath(path);
    db.setPassword(Passwords::password(kind));
    db.connect();
}

using test::seedProject;

} // namespace cf::bench
