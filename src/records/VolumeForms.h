#pragma once

#include <QHash>
#include <QString>
#include <QStringList>

#include <vector>

namespace cf {

class OfficeProcess;

// What goes into one fixed form: texts by bookmark name, and rows of a table
// that start at the cell holding rowsAt (rows below it are added as needed;
// the rows above it repeat on every page). A row's values go into the columns
// whose heads (the row above, spaces aside) are named in columns, so a form
// may order or leave out columns; a form whose heads name none of them takes
// the values in order.
struct FormFill
{
    QHash<QString, QString> bookmarks;
    QString rowsAt;
    QStringList columns;
    std::vector<QStringList> rows;
};

// Fills a copy of the form file in the office, hidden, and writes it as a PDF
// (pdfA: PDF/A-2b). The form is only read and the copy never stored; a
// bookmark the form lacks is skipped, as for every record form. Throws
// cf::Error with the reason.
void writeFormPdf(OfficeProcess *office, const QString &form, const FormFill &fill, const QString &pdf, bool pdfA);

} // namespace cf
