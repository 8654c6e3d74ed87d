#pragma once

// What the scenarios on the remote configuration window share: the demo
// fleet's devices in the main view's tree, the window's page buttons and
// its save as the operator presses them.

#include "support/hangguard.h"
#include "support/scenario/scenarioclient.h"

#include "core/languagetable.h"
#include "data/lugroupdevice.h"
#include "data/lugroupsmodel.h"
#include "device/ludevice.h"
#include "liveview/mainviewtree.h"
#include "liveview/widget_mainview.h"
#include "remoteconfig/framework/remotesetwidget.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

namespace ScenarioPages {

// How long a device of the fleet may take to log in before the test calls
// it a hang.
constexpr int OnlineTimeoutMs = DeviceHangMs;
// Devices of the demo fleet.
inline const char *const Dvr = "Demo DVR";
inline const char *const Nvr = "Demo NVR";
inline const char *const Camera = "Demo Camera-1";

// The device of the tree's "Demo" group named NAME; null while the tree
// has no such row.
inline LUDevice *deviceOf(Widget_MainView *page, const QString &name)
{
    const QModelIndex index = ScenarioClient::rowAt(page->tree(), {"Demo", name});
    auto *model = qobject_cast<LUGroupsModel *>(page->tree()->model());
    auto *row = model ? qobject_cast<LUGroupDevice *>(model->itemFromIndex(index)) : nullptr;
    return row ? row->device() : nullptr;
}

inline bool online(Widget_MainView *page, const QString &name)
{
    LUDevice *device = deviceOf(page, name);
    return device && device->getLoginState() == LUDevice::Online;
}

// Online, and a camera has told whether it has an SD card page.
inline bool deviceReady(Widget_MainView *page, const QString &name)
{
    LUDevice *device = deviceOf(page, name);
    return device && device->getLoginState() == LUDevice::Online &&
           (!name.startsWith(QLatin1String("Demo Camera")) || device->sdCardPage == 1);
}

// A line edit's text replaced by typing.
inline void typeOver(QLineEdit *edit, const QString &text)
{
    edit->setFocus();
    edit->selectAll();
    QTest::keyClick(edit, Qt::Key_Backspace);
    QTest::keyClicks(edit, text);
}

// A row of a combo box chosen as the operator chooses it, with the
// signal the pages listen to.
inline void choose(QComboBox *box, int row)
{
    box->setFocus();
    box->setCurrentIndex(row);
    emit box->activated(row);
}

// The page's button pressed as the operator does: the page shown, or null
// when the device offers no such button.
template <class Page> Page *pressPage(RemoteSetWidget *window, int index)
{
    QPushButton *button = window ? window->pageButton(index) : nullptr;
    if (!button || button->isHidden())
        return nullptr;
    QTest::mouseClick(button, Qt::LeftButton);
    return window->shownIndex() == index ? qobject_cast<Page *>(window->page(index)) : nullptr;
}

// The window's status line confirms a save.
inline bool saveConfirmed(RemoteSetWidget *window)
{
    const QString confirmed = languageText(613) + u' ' + languageText(649);
    return QTest::qWaitFor([&] { return window->statusLabel()->text() == confirmed; }, ChildHangMs);
}

// Save pressed once an edit enabled it, and confirmed.
inline bool saved(RemoteSetWidget *window)
{
    if (!QTest::qWaitFor([&] { return window->saveButton()->isEnabled(); }, 60000))
        return false;
    QTest::mouseClick(window->saveButton(), Qt::LeftButton);
    return saveConfirmed(window);
}

} // namespace ScenarioPages
