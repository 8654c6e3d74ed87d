#include "windowstatus.h"

#include <QLabel>
#include <QWidget>

namespace SystemPages {

void showWindowStatus(QWidget *page, const QString &text)
{
    for (QWidget *w = page ? page->parentWidget() : nullptr; w; w = w->parentWidget()) {
        if (w->objectName() != QLatin1String("remotesetWidget"))
            continue;
        if (auto *status = w->findChild<QLabel *>(QStringLiteral("statusLabel")))
            status->setText(text);
        return;
    }
}

} // namespace SystemPages
