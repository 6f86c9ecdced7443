#pragma once

#include <QByteArray>
#include <QSize>
#include <QString>
#include <QStringList>

namespace cf {

class LibreOfficeHost;

// The places a record form gives its signers: a bookmark "Sign_" + role where
// the role's signature goes, and "SignDate_" + role for the date beside it.
// A form without such bookmarks has no places.
namespace signplaces {

inline const QString PlacePrefix = QStringLiteral("Sign_");
inline const QString DatePrefix = QStringLiteral("SignDate_");
inline QString placeName(const QString &role) { return PlacePrefix + role; }
inline QString dateName(const QString &role) { return DatePrefix + role; }

// The roles whose places the open document has, sorted.
QStringList roles(LibreOfficeHost &host);

// The largest a signature is drawn (1/100 mm): about a hand's signature on a
// form's line; smaller where the place's cell is narrower.
inline constexpr int MaxWidth = 2600;
inline constexpr int MaxHeight = 900;

// Puts the picture (PNG bytes, handed to the office in memory: no file)
// into the role's place, in its proportions within the place, replacing what
// the place held, and the date into its date place when the form has one.
// pixelSize: the picture's size in pixels.
void put(LibreOfficeHost &host, const QString &role, const QByteArray &png, QSize pixelSize, const QString &date);
// The size (1/100 mm) a picture of pixelSize is drawn in the role's place.
QSize drawnSize(LibreOfficeHost &host, const QString &role, QSize pixelSize);
// Empties the role's place and its date place; the bookmarks stay.
void clear(LibreOfficeHost &host, const QString &role);
// How many pictures lie in the role's place (tests, checks).
int picturesIn(LibreOfficeHost &host, const QString &role);

} // namespace signplaces
} // namespace cf
