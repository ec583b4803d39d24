// Text conversions at the edges of the program (files in the ERP's 8-bit code page).
#pragma once

#include <QByteArray>
#include <QString>

namespace quiravo {

// Windows-1252, the code page of the ERP and its files; unmappable characters become '?'.
QByteArray ToCp1252(const QString& text);
QString FromCp1252(const QByteArray& bytes);

}  // namespace quiravo
