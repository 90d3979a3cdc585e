#pragma once

#include <QByteArray>
#include <QString>

namespace ui {

// The program keeps its texts in CP936 and converts them only where they meet
// Qt. Bytes that are not valid CP936 become U+FFFD.
QString fromCp936(const QByteArray& text);
QByteArray toCp936(const QString& text);

// Whether the system's CP936 converters could be opened. Without them the
// program cannot show its texts; fromCp936() then still reads them through
// Qt's GB18030 decoder (a superset of CP936), so that the report saying so can
// be read, and toCp936() gives empty texts.
bool cp936Available();

} // namespace ui
