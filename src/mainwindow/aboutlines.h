#pragma once

#include <QString>

// The two lines both About boxes share.
namespace AboutLines {
// "<text 0> : <executable base name>".
QString program();
// "<text 1><the client's version>".
QString version();
// The executable's file name with ".exe" taken out.
QString executableBaseName();
} // namespace AboutLines
