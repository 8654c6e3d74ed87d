#pragma once

// The channel choice of a per-channel page: the combo that lists the
// device's channels (which are listed, which may be shown, the one shown
// before or else the first that may be) and the popup of the copy button
// that names the channels (or week days) the shown settings go to.
//
// The page says per channel how it is listed; the picker names the rows,
// keeps which channels may be chosen and selects a row. The page opens the
// copy popup with its offer; OK hands it the ticked boxes as a mask, and
// the popup closes after the page has copied.

#include "copywidget.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>
#include <vector>

class QComboBox;
class QWidget;

namespace RemoteConfig {

// How rows are named: "Channel n", and from ipFrom on (when >= 0)
// "IP Channel n - ipFrom" or, with suffix, "Channel n-IP".
struct ChannelNaming
{
    int ipFrom = -1;
    bool suffix = false;

    static ChannelNaming ip(int from) { return {from, false}; }
    static ChannelNaming ipSuffix(int from) { return {from, true}; }
};

class ChannelPicker : public QObject
{
    Q_OBJECT
public:
    // How a channel stands in the combo.
    struct Row
    {
        bool listed = true;     // a row of its own
        bool selectable = true; // may be shown, and takes copies
        bool fallback = true;   // chosen when the remembered channel may not be
        QString text;           // empty: "Channel n" (or "IP Channel n")

        static Row hidden() { return {false, false, false, {}}; }
        static Row shown(bool selectable) { return {true, selectable, selectable, {}}; }
        static Row named(const QString &text) { return {true, true, true, text}; }
    };

    using Naming = ChannelNaming;

    enum class Place { BelowButton, BesideButton };

    // What the copy popup offers.
    struct CopyOffer
    {
        int count = 0; // boxes; 0 with WeekDays: the seven days
        int mode = CopyWidget::Channels;
        quint64 offered = ~quint64(0); // the channels that may be ticked
        int own = -1;                  // the channel shown: greyed
        bool ownTicked = false;        // ... and shown ticked
        // The popup is told the offer: its "all" ticks only those, and
        // starts ticked where one channel is offered. Else it is told every
        // channel and the boxes are greyed after.
        bool popupKnowsOffer = true;
        Place place = Place::BelowButton;

        // Every one of count channels but own, which is greyed.
        static CopyOffer allBut(int count, int own, Place place)
        {
            CopyOffer offer;
            offer.count = count;
            offer.own = own;
            offer.popupKnowsOffer = false;
            offer.place = place;
            return offer;
        }
        // The first count channels, own greyed.
        static CopyOffer firstOf(int count, int own, Place place)
        {
            CopyOffer offer = allBut(count, own, place);
            offer.offered = count >= 64 ? ~quint64(0) : (quint64(1) << qMax(count, 0)) - 1;
            offer.popupKnowsOffer = true;
            return offer;
        }
        // The seven week days.
        static CopyOffer weekDays()
        {
            CopyOffer offer;
            offer.mode = CopyWidget::WeekDays;
            offer.popupKnowsOffer = false;
            return offer;
        }
    };

    ChannelPicker(QComboBox *combo, QObject *parent);
    ~ChannelPicker() override;

    QComboBox *combo() const { return m_combo; }

    // Fills the combo (its signals held) with count channels as rowOf says.
    // Selects the remembered channel where it is listed and may be shown,
    // else the first fallback; returns the selected row, -1 for none.
    int rebuild(int count, const std::function<Row(int)> &rowOf, int remembered,
                Naming naming = {});
    // Lists count channels, the first selected, before a read says more;
    // which may be chosen stays.
    void listAll(int count, Naming naming = {});
    static QString nameOf(int channel, Naming naming);
    // Every one of count channels may be chosen; the combo stays.
    void selectAll(int count);
    bool selectable(int channel) const;
    // The channel of a combo row, -1 for none.
    int channelAt(int row) const;
    // Whether the channel of a chosen row may be shown; when it may not,
    // the combo goes back to the row shown before (its signals held) and
    // the user is told the channel does not support it.
    bool accept(int row, int shownRow);
    static void tellUnsupported(int channel);
    // The mask of the selectable channels among the first count that pass
    // has (the first 64).
    quint64 selectableMask(int count, const std::function<bool(int)> &has = {}) const;

    // Opens the copy popup at button, in place of one still open.
    CopyWidget *openCopy(QWidget *button, const CopyOffer &offer);
    // The popup of a page that lists its channels: count boxes, the
    // selectable channels below records (those with a record) offered, the
    // shown one ticked and greyed.
    CopyWidget *openCopyToSelectable(QWidget *button, int count, int records, int own,
                                     Place place = Place::BelowButton);
    CopyWidget *copyDialog() const { return m_copy; }
    // The set bits of a mask other than own, lowest first.
    static QList<int> targets(quint64 ticked, int own);

signals:
    // OK in the copy popup: bit n for each ticked channel n, or for each
    // ticked week day n.
    void copyChosen(quint64 ticked);
    void daysChosen(quint64 ticked);

private:
    void takeTicked();

    QComboBox *m_combo = nullptr;
    std::vector<bool> m_selectable;
    QPointer<CopyWidget> m_copy;
    int m_mode = CopyWidget::Channels;
};

} // namespace RemoteConfig
