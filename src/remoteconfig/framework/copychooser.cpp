/*
 * Opens the copy popup next to a page's button and turns its ticked boxes into a list of
 * zero-based indexes. The page keeps the pointer from open() and passes it to checked() while the
 * popup still exists, since closing deletes it.
 */
#include "copychooser.h"

#include "remoteconfig/framework/copywidget.h"

#include <QCheckBox>

namespace CopyChooser {

CopyWidget *open(QWidget *button, int count, int mode, int own, Place place)
{
    auto *dialog = new CopyWidget(nullptr, count, mode, -1, -1);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->move(button->mapToGlobal(place == Place::BelowButton ? QPoint(0, button->height())
                                                                 : QPoint(button->width(), 0)));
    dialog->show();
    if (mode == CopyWidget::Channels && own >= 0 && own < dialog->channelCount) {
        QCheckBox *box = dialog->channelBoxes[size_t(own)];
        box->setEnabled(false);
        // An uncheckable box ignores setChecked(), so the popup's check-all cannot tick the shown
        // channel either.
        box->setCheckable(false);
    }
    return dialog;
}

QList<int> checked(const CopyWidget *dialog, int own)
{
    QList<int> out;
    if (!dialog)
        return out;
    // A channel count of zero means the popup shows week days.
    if (dialog->channelCount == 0) {
        for (int d = 0; d < 7; ++d) {
            if (d != own && dialog->weekBoxes[size_t(d)]->isChecked())
                out << d;
        }
        return out;
    }
    for (int i = 0; i < dialog->channelCount; ++i) {
        if (i != own && dialog->channelBoxes[size_t(i)]->isChecked())
            out << i;
    }
    return out;
}

} // namespace CopyChooser
