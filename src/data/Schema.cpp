#include "data/Schema.h"

#include "data/Database.h"

namespace cf::schema {

void createProjectTables(Connection &db)
{
    // ID is the row key: MAX(ID) compares numerically and rows read back in ID order cheaply.
    // SID/PID are integer columns and TID/MBID/Code text columns, so values written
    // either way read back as the same text.
    db.execute(QStringLiteral(
        "CREATE TABLE ZLTable (ID INTEGER PRIMARY KEY, NodeIndex INTEGER, SID INTEGER, PID INTEGER,"
        " TID TEXT, MBID TEXT, Name TEXT, GridFile BLOB, Code TEXT);"
        "CREATE INDEX ZLTable_PID ON ZLTable(PID);"
        "CREATE TABLE GCInfo (ID INTEGER PRIMARY KEY, Name TEXT, Value TEXT, IsShow INTEGER,"
        " RefFlag INTEGER, BookMark TEXT);"
        "CREATE TABLE Config (Variable TEXT PRIMARY KEY, sValue TEXT);"));
}

void createLibraryTables(Connection &db)
{
    db.execute(QStringLiteral(
        "CREATE TABLE Templet (ID INTEGER PRIMARY KEY, ParentID INTEGER, Name TEXT, SID INTEGER,"
        " TypeID TEXT, Code TEXT, GridFile BLOB);"
        // A small index lets Count(*) for the progress bar skip the document pages.
        "CREATE INDEX Templet_ParentID ON Templet(ParentID);"
        "CREATE TABLE F_Fb (Code TEXT PRIMARY KEY, Name TEXT);"
        "CREATE TABLE F_ZFb (ZFbCode TEXT PRIMARY KEY, Name TEXT);"
        "CREATE TABLE F_FX (Code TEXT PRIMARY KEY, Name TEXT);"));
}

} // namespace cf::schema
