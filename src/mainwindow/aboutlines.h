#pragma once

#include <QString>

// The two lines both About boxes share.
namespace AboutLines {
// "<text 0> : <executable base name>".
QString program();
// "<text 1><the client's version>".
QString version();
// The file name of a program path without its folder and with every ".exe"
// taken out, so a name that still carries that suffix reads the same.
QString baseNameOf(const QString &programPath);
// baseNameOf the running executable.
QString executableBaseName();
} // namespace AboutLines
