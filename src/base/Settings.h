#pragma once

#include <QString>

namespace cf {

// InfoConfig.ini, section System, as the program reads it at start-up.
struct AppSettings
{
    bool RefreshInfo = false;
    bool AutoDate = false;
    QString FilePath; // start folder of the open and new dialogs (ProjectFolder)
    // The lock password of shown templates, beside the database keys; empty keeps
    // the built-in one. Whoever loads the settings hands it to the document cycle.
    QString ProtectPassword;
    // The program's web page (软件主页 and the about box); [System] HomePage.
    QString HomePage = DefaultHomePage;
    // The room the record history may take, in percent of the project file
    // ([System] HistoryPercent; 0: no bound but the age rule).
    int HistoryPercent = 20;
    static inline const QString DefaultHomePage = QStringLiteral("https://www.chengfeng-records.example/");

    // Reads the file; missing keys or values that are not numbers give the defaults.
    void load(const QString &iniPath);

    // The running values of this run.
    static AppSettings &current();
    // The settings file: the writable copy when it exists, else the shipped one.
    static QString iniPath();
    // The folder 我的工程 in the application folder, or in the user's documents
    // folder when the application folder is not the user's to write.
    static QString defaultProjectFolder();
    // FilePath for a dialog to start in; the default folder is made on first use.
    QString projectFolder() const;
};

} // namespace cf
