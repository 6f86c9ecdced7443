#pragma once

#include <QByteArray>
#include <QString>

namespace cf {

class Connection;

// Copies that replace their target only once they are complete: the bytes go
// into a side file in the target's folder, which is then renamed over it.
namespace projectcopy {

// A consistent copy of an open database (SQLite's online backup) into target,
// encrypted with password. Throws cf::Error when the copy fails, when the
// target is the source file itself (texts::TargetIsTheProject) or a window has
// it open (fs::OutputFile); the target is then untouched.
void backup(Connection &source, const QString &target, const QByteArray &password);

// The file of source, byte for byte, into target: the backup of a file that
// may be damaged, which the online backup would stop at. Writers are held off
// meanwhile; the copy is read back and compared before it is put in place.
void copyBytes(Connection &source, const QString &target);

// A new project at target, made from the seed file for the template library
// templateName (its file name): the seed's bytes go into a side file, which gets
// the library's name, the root node and 工程名称 (both the target's name) and
// then replaces target in one rename. Throws cf::Error when the seed is missing,
// cannot be read or is no usable project file, the library (found as
// AppFolder::templateLibrary does) cannot be read through (TemplateLibrary::
// openChecked), the target is the seed itself, is open in a window
// (instance::ReplacingHold) or cannot be written; target is then as it was. The window's new-project dialog
// and chengfeng-cli new both make projects here.
void createProject(const QString &seed, const QString &target, const QString &templateName);

// Where chengfeng-cli and the window find the seed: 模板库/StandardFile.GDB.
QString seedPath();

} // namespace projectcopy
} // namespace cf
