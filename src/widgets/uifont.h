#pragma once

#include <QFont>

// The client ships no font files: every widget font is the system's generic
// sans-serif family at the size asked for.
QFont uiFont(qreal pointSize, QFont::Weight weight = QFont::Normal);
