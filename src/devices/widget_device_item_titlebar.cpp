/*
 * Draws the bar above a device's rows and turns mouse input on it, and clicks on the rows, into
 * the choice of devices for import. The choice is spread over the items of the owner: the
 * m_bDevIsChecked flag, the selected rows, the highlight of the bar and the owner's current item,
 * which have to change together. A plain press goes to selectItem, which clears all items first, a
 * Ctrl press to addItemToSelection, which clears none, and a row click to itemClickedResponse. The
 * action buttons are visible only while the pointer is over the bar.
 */
#include "widget_device_item_titlebar.h"

#include "widget_device_item.h"
#include "widget_device_items.h"

#include "core/iconpath.h"
#include "core/languagetable.h"
#include "device/ludevice.h"

#include <QHBoxLayout>
#include <QHash>
#include <QLabel>
#include <QListWidget>
#include <QMouseEvent>
#include <QPixmap>
#include <QPushButton>
#include <QSpacerItem>
#include <QStyle>

namespace {

// Scaled once per picture: a list of a thousand devices shares three.
QPixmap statePicture(int state)
{
    static QHash<int, QPixmap> cache;
    auto it = cache.find(state);
    if (it != cache.end())
        return *it;
    // Any state other than Online or Offline keeps this picture. Mind the names: the Offline state
    // uses device-logout, not device-offline.
    QString name = QStringLiteral("device-offline");
    int height = 15;
    if (state == LUDevice::Online) {
        name = QStringLiteral("device");
        height = 25;
    } else if (state == LUDevice::Offline) {
        name = QStringLiteral("device-logout");
    }
    return *cache.insert(state, QPixmap(iconPath(name)).scaledToHeight(height,
                                                                      Qt::SmoothTransformation));
}

QPushButton *makeButton(const QString &objectName, const QString &icon, int tooltipId,
                        QWidget *parent)
{
    auto *button = new QPushButton(parent);
    button->setObjectName(objectName);
    button->setFixedSize(35, 25);
    button->setIcon(QIcon(iconPath(icon)));
    button->setToolTip(languageText(tooltipId));
    // Starts hidden; enterEvent of the bar reveals it.
    button->setVisible(false);
    return button;
}

// Ctrl alone adds to the choice; Ctrl with any other modifier counts as a
// plain press.
bool onlyCtrl(Qt::KeyboardModifiers modifiers)
{
    return modifiers == Qt::ControlModifier;
}

} // namespace

Widget_Device_Item_TitleBar::Widget_Device_Item_TitleBar(Widget_Device_Items *owner,
                                                         Widget_Device_Item *item)
    : QFrame(item), m_owner(owner), m_item(item)
{
    setObjectName(QStringLiteral("Widget_Device_Item_TitleBar"));
    setFrameShape(QFrame::StyledPanel);
    setFrameShadow(QFrame::Raised);
    resize(321, BarHeight);
    setMinimumHeight(BarHeight);
    setMaximumHeight(BarHeight);
    setBaseSize(0, 30);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);

    auto *layout = new QHBoxLayout(this);
    layout->setObjectName(QStringLiteral("horizontalLayout"));
    layout->setSpacing(0);
    layout->setContentsMargins(0, 0, 0, 0);
    m_pInfo = new QLabel(this);
    m_pInfo->setObjectName(QStringLiteral("m_pInfo"));
    m_pName = new QLabel(this);
    m_pName->setObjectName(QStringLiteral("m_pName"));
    M_pModity = makeButton(QStringLiteral("M_pModity"), QStringLiteral("modify"), 1628, this);
    M_pDelete = makeButton(QStringLiteral("M_pDelete"), QStringLiteral("delete"), 1629, this);
    m_pControl = makeButton(QStringLiteral("m_pControl"), QStringLiteral("control"), 988, this);
    layout->addWidget(m_pInfo);
    layout->addWidget(m_pName);
    layout->addItem(new QSpacerItem(90, 21, QSizePolicy::Expanding, QSizePolicy::Minimum));
    layout->addWidget(M_pModity);
    layout->addWidget(M_pDelete);
    layout->addWidget(m_pControl);
    setProperty("selected", false);
}

bool Widget_Device_Item_TitleBar::isSelected() const
{
    return property("selected").toBool();
}

// The highlight is a dynamic property that style sheets can match. Qt does not restyle a widget
// when such a property changes, so unpolish and polish force it; the early return saves that cost
// when nothing changes.
void Widget_Device_Item_TitleBar::setSelected(bool on)
{
    if (isSelected() == on)
        return;
    setProperty("selected", on);
    style()->unpolish(this);
    style()->polish(this);
    update();
}

void Widget_Device_Item_TitleBar::updateStateIcon(const LUDevice *device)
{
    if (!device)
        return;
    m_pInfo->setPixmap(statePicture(device->getLoginState()));
    QString head = languageText(969);
    if (!head.endsWith(QLatin1Char(':')))
        head += QLatin1Char(':');
    // The failure texts start with ": " to follow a device name in a toast;
    // after "Status:" that would read "Status::".
    QString failure = device->lastError;
    // An error of ": timeout" becomes "timeout". An empty string starts with neither character, so
    // the loop ends.
    while (failure.startsWith(QLatin1Char(':')) || failure.startsWith(QLatin1Char(' ')))
        failure.remove(0, 1);
    // Without an error this ends in a space, which trimmed() removes below.
    const QString status = languageText(165) + QLatin1Char(' ') + failure;
    if (!device->Address.isEmpty()) {
        setToolTip(head + device->Address + QLatin1Char('\n') + languageText(949) +
                   QString::number(device->Port) + QLatin1Char('\n') + status.trimmed());
    } else {
        // A device without an address, and so without a useful port, is described by its name
        // instead.
        setToolTip(head + device->Name + QLatin1Char('\n') + status.trimmed());
    }
}

// --- selection -------------------------------------------------------------

void Widget_Device_Item_TitleBar::selectItem(int row)
{
    // One pass clears every choice, then this item (or its row) is chosen;
    // cleared rows would otherwise be imported with a device picked later.
    for (Widget_Device_Item *other : std::as_const(m_owner->m_DeviceItems)) {
        other->channelList()->clearSelection();
        // clearSelection leaves the current row in place, so it is reset separately; NoUpdate
        // keeps this call from touching the selection.
        other->channelList()->setCurrentItem(nullptr, QItemSelectionModel::NoUpdate);
        other->titleBar()->setSelected(false);
        other->m_bDevIsChecked = false;
    }
    m_item->m_bDevIsChecked = true;
    // A negative row chooses the device as a whole and highlights its bar. Otherwise the row
    // carries the choice and the owner has no current item; a row past the end leaves the device
    // checked with no row selected.
    if (row < 0) {
        m_owner->setCurrentItem(m_item);
        setSelected(true);
        return;
    }
    m_owner->setCurrentItem(nullptr);
    m_item->selectChannel(row);
    m_item->expandChannels();
}

// Adds without toggling: a second Ctrl press on a chosen device leaves it chosen, and the other
// items keep their flags, rows and highlights.
void Widget_Device_Item_TitleBar::addItemToSelection()
{
    m_owner->setCurrentItem(m_item);
    setSelected(true);
    m_item->m_bDevIsChecked = true;
}

void Widget_Device_Item_TitleBar::itemClickedResponse(QListWidgetItem *row)
{
    Q_UNUSED(row);
    // The clicked signal carries no modifiers, so this uses those the item stored at the press.
    const bool ctrl = onlyCtrl(m_item->rowPressModifiers());
    if (!ctrl) {
        // A plain click on a row makes this item the only choice, as a plain
        // press on a title bar does.
        for (Widget_Device_Item *other : std::as_const(m_owner->m_DeviceItems)) {
            other->titleBar()->setSelected(false);
            // Its own list is left alone, because the list has already selected the clicked row.
            // Its bar loses the highlight all the same, as rows are chosen now and not the whole
            // device.
            if (other == m_item)
                continue;
            other->channelList()->clearSelection();
            other->channelList()->setCurrentItem(nullptr, QItemSelectionModel::NoUpdate);
            other->m_bDevIsChecked = false;
        }
    } else if (Widget_Device_Item *current = m_owner->currentItem()) {
        // With Ctrl only the highlight of the current item goes; its flag and rows stay. After a
        // row in one device and a Ctrl click in another, both devices are checked.
        current->titleBar()->setSelected(false);
    }
    m_owner->setCurrentItem(m_item);
    m_item->m_bDevIsChecked = true;
}

// --- events ----------------------------------------------------------------

void Widget_Device_Item_TitleBar::mousePressEvent(QMouseEvent *event)
{
    // Other buttons leave the choice as it is.
    if (event->button() == Qt::LeftButton) {
        if (onlyCtrl(event->modifiers()))
            addItemToSelection();
        else
            selectItem(-1);
    }
    QFrame::mousePressEvent(event);
}

void Widget_Device_Item_TitleBar::mouseDoubleClickEvent(QMouseEvent *event)
{
    // Qt delivers a normal press before the double click, so the device has already been chosen
    // when its rows open or close.
    m_item->showDevice();
    QFrame::mouseDoubleClickEvent(event);
}

void Widget_Device_Item_TitleBar::enterEvent(QEnterEvent *event)
{
    setButtonsVisible(true);
    QFrame::enterEvent(event);
}

void Widget_Device_Item_TitleBar::leaveEvent(QEvent *event)
{
    setButtonsVisible(false);
    QFrame::leaveEvent(event);
}

// Only visibility changes here; whether a button is enabled is decided by Widget_Device_Item.
void Widget_Device_Item_TitleBar::setButtonsVisible(bool visible)
{
    M_pModity->setVisible(visible);
    M_pDelete->setVisible(visible);
    m_pControl->setVisible(visible);
}
