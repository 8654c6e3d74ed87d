#include "sharedicon.h"

#include <QHash>

QIcon sharedIcon(const QString &path)
{
    // Kept to the process's end: pictures must not outlive the application
    // object, which a static would.
    static auto *icons = new QHash<QString, QIcon>;
    auto found = icons->constFind(path);
    if (found == icons->constEnd())
        found = icons->insert(path, QIcon(path));
    return *found;
}
