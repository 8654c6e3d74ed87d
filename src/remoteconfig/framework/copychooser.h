#pragma once

// The copy chooser of the per-channel pages: opened at the page's copy
// button for the channels that have a record (or for the week days), with
// the shown channel no target; it deletes itself when closed.

#include <QList>

class CopyWidget;
class QWidget;

namespace CopyChooser {

enum class Place { BelowButton, BesideButton };

CopyWidget *open(QWidget *button, int count, int mode, int own, Place place);
// The checked channels (or days) other than own.
QList<int> checked(const CopyWidget *dialog, int own);

} // namespace CopyChooser
