#pragma once

#include <QList>
#include <QString>
#include <QStringList>

namespace cf {

// Builds template libraries (*.GMB) and seed project files from text sources,
// for template authors and for the sample application folder.
//
// A library source folder holds:
//   F_Fb.csv, F_ZFb.csv, F_FX.csv  code tables, UTF-8, "code,name" a line
//   templates.csv                  optional manifest, "path,TypeID,Code" a line
//   sub-folders and .doc/.docx/.odt files: the template tree
// A leading "NN_" on a file or folder name orders it among its siblings and is
// not part of the caption. Lines may be blank or start with '#'.
// Every malformed source throws cf::Error naming the file and the line.
class LibraryBuilder
{
public:
    struct Summary
    {
        int folders = 0;
        int templates = 0;
        int divisions = 0;
        int subDivisions = 0;
        int subItems = 0;
        // Symbolic links in the source folder: never followed, never stored.
        QStringList skippedLinks;
    };

    // Writes the library into a side file and renames it over outPath only when
    // it is complete.
    static Summary buildLibrary(const QString &sourceDir, const QString &outPath);

    // A seed project file from GCInfo rows "Name,Value,IsShow,RefFlag,BookMark":
    // empty ZLTable, the rows numbered from 1, and Config "ProjectTemplet" empty.
    // Returns the number of rows.
    static int buildSeed(const QString &csvPath, const QString &outPath);

    // One CSV record per meaningful line, with its line number. Fields may be
    // quoted ("a,b" and "" for a quote); a record never spans lines.
    struct Record
    {
        int line = 0;
        QStringList fields;
    };
    static QList<Record> readCsv(const QString &path);

    static bool isDocumentFile(const QString &fileName);
    // The caption and the order key of a file or folder name ("03_土方开挖.doc").
    static QString caption(const QString &fileName, bool isDir, qint64 *order = nullptr);
};

} // namespace cf
