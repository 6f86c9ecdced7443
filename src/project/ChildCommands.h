#pragma once

#include <QString>

// Object names of the project window's drop-down items that other places bind
// or run (the main window's routing, the tests). Named, not numbered by their
// place, so an item inserted into a menu never takes another item's handler.
// The items and their captions are built in TFrmChild.cpp; what each does is
// bound in shell/ProjectWindowCommands.cpp.
namespace cf::commands {

// 插入图片
inline const QString InsertPictureFile = QStringLiteral("dxBarInsImageFile");
inline const QString CaptureImage = QStringLiteral("dxBarInsImageCapture"); // the main menu runs it too
// 常用符号
inline const QString SymbolTriangle = QStringLiteral("dxBarSymbolsTriangle");
inline const QString SymbolCircle = QStringLiteral("dxBarSymbolsCircle");
inline const QString SymbolSquare = QStringLiteral("dxBarSymbolsSquare");
inline const QString SymbolDoubleLine = QStringLiteral("dxBarSymbolsDoubleLine");
inline const QString DrawLeftDiagonal = QStringLiteral("dxBarSymbolsDrawLeftDiagonal");
inline const QString DrawRightDiagonal = QStringLiteral("dxBarSymbolsDrawRightDiagonal");
inline const QString ClearLeftDiagonal = QStringLiteral("dxBarSymbolsClearLeftDiagonal");
inline const QString ClearRightDiagonal = QStringLiteral("dxBarSymbolsClearRightDiagonal");
// Word功能
inline const QString WordFind = QStringLiteral("dxBarWordFunctionsFind");
inline const QString WordFont = QStringLiteral("dxBarWordFunctionsFont");
inline const QString WordParagraph = QStringLiteral("dxBarWordFunctionsParagraph");
inline const QString WordBorders = QStringLiteral("dxBarWordFunctionsBorders");
inline const QString WordHeaderFooter = QStringLiteral("dxBarWordFunctionsHeaderFooter");
inline const QString WordEnclosedCharacters = QStringLiteral("dxBarWordFunctionsEnclosedCharacters");
inline const QString WordPageSetup = QStringLiteral("dxBarWordFunctionsPageSetup");

} // namespace cf::commands
