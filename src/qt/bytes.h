#pragma once

#include <string>

#include <QFile>
#include <QString>

// The core handles names and texts as bytes; Qt shows them as QString. One place crosses over.

inline QString fromBytes(const std::string& bytes) {
    return QFile::decodeName(QByteArray::fromStdString(bytes));
}

inline std::string toBytes(const QString& text) {
    return QFile::encodeName(text).toStdString();
}
