#pragma once

#include <QByteArray>
#include <QString>

namespace ui {

// The program keeps its texts in CP936 and converts them only where they meet
// Qt. Bytes that are not valid CP936 become U+FFFD.
QString fromCp936(const QByteArray& text);
QByteArray toCp936(const QString& text);

} // namespace ui
