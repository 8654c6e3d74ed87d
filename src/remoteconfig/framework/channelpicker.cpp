/*
 * Fills a channel combo, decides which of its channels may be shown and runs the copy popup. Each
 * row carries its channel number as item data, because hidden channels make rows and channels
 * differ. rebuild() and selectAll() set the selectable flags that accept() and the copy offer
 * consult, so one of them comes first. OK in the popup collects the ticks into a mask, emits it
 * and then closes the popup.
 */
#include "channelpicker.h"

#include "core/languagetable.h"
#include "widgets/model_msghelper.h"

#include <QCheckBox>
#include <QComboBox>
#include <QPushButton>

namespace RemoteConfig {

ChannelPicker::ChannelPicker(QComboBox *combo, QObject *parent) : QObject(parent), m_combo(combo) {}

// The popup has no parent: it goes with the page.
ChannelPicker::~ChannelPicker()
{
    // The popup deletes itself on close and the QPointer is then null, which delete accepts.
    delete m_copy.data();
}

QString ChannelPicker::nameOf(int n, Naming naming)
{
    // With ipFrom 4, channel 5 is numbered 2 in the prefixed form and 6 in the suffixed one;
    // channel 3 keeps the plain name with number 4.
    if (naming.ipFrom < 0 || n < naming.ipFrom)
        return languageText(1487) + QString::number(n + 1);
    if (naming.suffix)
        return languageText(1487) + QString::number(n + 1) + QStringLiteral("-IP");
    return languageText(527) + QLatin1Char(' ') + languageText(1487) +
           QString::number(n - naming.ipFrom + 1);
}

int ChannelPicker::rebuild(int count, const std::function<Row(int)> &rowOf, int remembered,
                           Naming naming)
{
    const QSignalBlocker quiet(m_combo);
    m_combo->clear();
    // The old flags go before the loop, so the remembered channel is judged by the new ones alone.
    m_selectable.assign(size_t(qMax(count, 0)), false);
    int first = -1;
    for (int n = 0; n < count; ++n) {
        const Row row = rowOf(n);
        // An unlisted fallback chooses the row after it.
        if (row.fallback && first < 0)
            first = m_combo->count();
        m_selectable[size_t(n)] = row.selectable;
        // An unlisted channel may still be marked selectable; it then has no row, findData() below
        // misses it and the fallback stands.
        if (!row.listed)
            continue;
        m_combo->addItem(row.text.isEmpty() ? nameOf(n, naming) : row.text, n);
    }
    int row = first;
    if (selectable(remembered)) {
        const int at = m_combo->findData(remembered);
        if (at >= 0)
            row = at;
    }
    // A fallback past the list selects nothing.
    if (row >= m_combo->count())
        row = -1;
    m_combo->setCurrentIndex(row);
    return row;
}

void ChannelPicker::listAll(int count, Naming naming)
{
    const QSignalBlocker quiet(m_combo);
    m_combo->clear();
    for (int n = 0; n < count; ++n)
        m_combo->addItem(nameOf(n, naming), n);
    m_combo->setCurrentIndex(0);
}

void ChannelPicker::selectAll(int count)
{
    m_selectable.assign(size_t(qMax(count, 0)), true);
}

bool ChannelPicker::selectable(int channel) const
{
    return channel >= 0 && size_t(channel) < m_selectable.size() && m_selectable[size_t(channel)];
}

int ChannelPicker::channelAt(int row) const
{
    if (!m_combo || row < 0 || row >= m_combo->count())
        return -1;
    bool ok = false;
    // An item without a number gives -1 here rather than passing for channel 0.
    const int channel = m_combo->itemData(row).toInt(&ok);
    return ok ? channel : -1;
}

bool ChannelPicker::accept(int row, int shownRow)
{
    const int channel = channelAt(row);
    if (selectable(channel))
        return true;
    {
        // Held so that going back to the old row does not run the page's change handler again.
        const QSignalBlocker quiet(m_combo);
        m_combo->setCurrentIndex(shownRow);
    }
    tellUnsupported(channel);
    return false;
}

void ChannelPicker::tellUnsupported(int channel)
{
    if (Model_MsgHelper *toast = Service::getMsgHelper())
        toast->showMessage(languageText(1487) + QString::number(channel + 1) + QLatin1Char(' ') +
                           languageText(1754));
}

quint64 ChannelPicker::selectableMask(int count, const std::function<bool(int)> &has) const
{
    quint64 mask = 0;
    // The MaxChannels bound keeps the shift inside the 64-bit mask. An empty has lets every
    // selectable channel pass, as calling an empty std::function would throw.
    for (int n = 0; n < count && n < CopyWidget::MaxChannels; ++n) {
        if (selectable(n) && (!has || has(n)))
            mask |= quint64(1) << n;
    }
    return mask;
}

CopyWidget *ChannelPicker::openCopy(QWidget *button, const CopyOffer &offer)
{
    // The popup still open goes at once: closed, its late deletion also
    // closed the new one.
    delete m_copy.data();
    // The popup takes the mask as two 32-bit halves: channel 40 is bit 8 of the second one. A
    // popup that is not told the offer gets all bits set, and the loop below greys its boxes.
    const quint64 told = offer.popupKnowsOffer ? offer.offered : ~quint64(0);
    auto *dialog = new CopyWidget(nullptr, offer.count, offer.mode, int(quint32(told)),
                                  int(quint32(told >> 32)));
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    m_copy = dialog;
    m_mode = offer.mode;
    // Without a parent the popup is a window of its own, so its position has to be in screen
    // coordinates.
    dialog->move(button->mapToGlobal(offer.place == Place::BelowButton
                                         ? QPoint(0, button->height())
                                         : QPoint(button->width(), 0)));
    dialog->show();
    if (offer.mode == CopyWidget::Channels) {
        for (int n = 0; n < dialog->channelCount; ++n) {
            QCheckBox *box = dialog->channelBoxes[size_t(n)];
            // The order of the calls matters in both branches, since setChecked() does nothing on
            // a box that is not checkable. A ticked own channel is disabled but still counts as
            // checked, so it reaches the mask on OK and the receiver drops it with targets().
            if (n == offer.own && offer.ownTicked) {
                box->setCheckable(true);
                box->setChecked(true);
                box->setEnabled(false);
            } else if (n == offer.own || !(offer.offered >> n & 1)) {
                box->setChecked(false);
                box->setEnabled(false);
                box->setCheckable(false);
            }
        }
    }
    connect(dialog->okButton, &QPushButton::clicked, this, &ChannelPicker::takeTicked);
    return dialog;
}

CopyWidget *ChannelPicker::openCopyToSelectable(QWidget *button, int count, int records, int own,
                                                Place place)
{
    CopyOffer offer;
    offer.count = count;
    // With 8 channels, 4 records and all channels selectable, the offer is bits 0 to 3.
    offer.offered = selectableMask(count, [records](int n) { return n < records; });
    offer.own = own;
    offer.ownTicked = true;
    offer.place = place;
    return openCopy(button, offer);
}

QList<int> ChannelPicker::targets(quint64 ticked, int own)
{
    QList<int> out;
    for (int n = 0; n < 64; ++n) {
        // Ticks 0, 1 and 3 with own 1 give 0 and 3. An own of -1 matches no bit and removes
        // nothing.
        if (n != own && (ticked >> n & 1))
            out << n;
    }
    return out;
}

void ChannelPicker::takeTicked()
{
    CopyWidget *dialog = m_copy;
    if (!dialog)
        return;
    quint64 ticked = 0;
    dialog->selectionMask.fill(0);
    const auto tick = [&](int n) {
        ticked |= quint64(1) << n;
        // The popup's mask is made of 32-bit words: channel 35 is bit 3 of word 1.
        dialog->selectionMask[size_t(n / 32)] |= 1u << (n % 32);
    };
    // A popup without channel boxes is the week day one, and its bits are days 0 to 6.
    if (dialog->channelCount == 0) {
        for (int d = 0; d < 7; ++d) {
            if (dialog->weekBoxes[size_t(d)]->isChecked())
                tick(d);
        }
    } else {
        for (int n = 0; n < dialog->channelCount; ++n) {
            if (dialog->channelBoxes[size_t(n)]->isChecked())
                tick(n);
        }
    }
    // Directly connected slots finish their copying here, before the popup closes.
    if (m_mode == CopyWidget::WeekDays)
        emit daysChosen(ticked);
    else
        emit copyChosen(ticked);
    // Asked again because a slot may have closed or replaced the popup during the signal.
    if (m_copy)
        m_copy->close();
}

} // namespace RemoteConfig
