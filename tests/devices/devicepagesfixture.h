#pragma once

// What the tests of the import page, the device page and the wizard share:
// users with chosen rights, the add form filled as a person fills it, and
// the dialogs answered through the dialog hook with their titles kept.

#include "lansearchfixture.h"

#include "core/languagetable.h"
#include "data/dataservices.h"
#include "data/ludevicesmodel.h"
#include "data/luuser.h"
#include "data/luusersmodel.h"
#include "device/ludevice.h"
#include "devices/widget_device_add.h"
#include "devices/widget_device_online.h"
#include "support/formfield.h"
#include "support/groupsfixture.h"
#include "support/scriptedprompt.h"
#include "widgets/dialog_base.h"
#include "widgets/dialog_titlebar.h"

#include <QComboBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <functional>

namespace DevicePages {

// A user of type Administrator with exactly these function rights;
// configure: the right to configure every stored device.
inline LUUser *loginWith(bool device, bool group, bool report = false, bool configure = false)
{
    auto *user = new LUUser;
    user->Name = QStringLiteral("operator");
    user->Type = LUUser::Administrator;
    user->ID = GroupsFixture::insert(
        QStringLiteral("INSERT INTO TUser(Name, Password, Type, DeviceOP, GroupOP, GetReportOP) "
                       "VALUES(?, '', ?, ?, ?, ?)"),
        {user->Name, int(user->Type), int(device), int(group), int(report)});
    if (configure) {
        GroupsFixture::exec(
            QStringLiteral("INSERT INTO TDeviceRight(UserID, DeviceID, "
                           "DeviceConfig, Dualtalk) SELECT ?, ID, 1, 0 FROM TDevice"),
            {user->ID});
    }
    Service::setCurUser(user);
    return user;
}

// Tells the pages that another user logged in.
inline void announceUserChange()
{
    emit Service::getUsersModel()->curUserChangeSingal();
}

// A field of the add form by the object name of its label.
inline QLineEdit *field(Widget_Device_Add *form, const char *labelName)
{
    return formFieldByLabel(form, QString::fromLatin1(labelName));
}

// Types what a person types into the fields that are enabled, then presses
// the form's add button; RESULT_ACCEPTED when the form handed a device over.
inline int submit(Dialog_Base *dialog, const QString &name, const QString &address, int port,
                  const QString &user, const QString &password)
{
    auto *form = qobject_cast<Widget_Device_Add *>(dialog->contentWidget());
    if (!form)
        return RESULT_CANCEL;
    const QList<std::pair<const char *, QString>> values = {
        {"label", name},
        {"IPAddressLabel", address},
        {"PortLabel", port < 0 ? QString() : QString::number(port)},
        {"label_5", user},
        {"label_8", password}};
    for (const auto &[label, text] : values) {
        QLineEdit *edit = field(form, label);
        if (edit && edit->isEnabled() && !text.isNull())
            edit->setText(text);
    }
    QObject *before = dialog->resultObject();
    form->addDevice();
    return dialog->resultObject() && dialog->resultObject() != before ? RESULT_ACCEPTED
                                                                      : RESULT_CANCEL;
}

// Chooses the found devices with these media ports in the search dialog
// once its search ended, as a person does.
inline int chooseFound(Dialog_Base *dialog, const QList<quint16> &ports)
{
    auto *search = qobject_cast<Widget_Device_Online *>(dialog->contentWidget());
    if (!search || !LanSearch::waitIdle(search))
        return RESULT_CANCEL;
    for (quint16 port : ports) {
        const int row = LanSearch::rowOfPort(port);
        if (row < 0)
            return RESULT_CANCEL;
        LanSearch::clickRow(search, row, QItemSelectionModel::Select);
    }
    LanSearch::button(search, 995)->click();
    return search->chosenDevices().size() == ports.size() ? RESULT_ACCEPTED : RESULT_CANCEL;
}

// Answers each dialog with the handler of its turn (the last one answers
// the rest) and keeps every title.
struct Dialogs
{
    using Handler = std::function<int(Dialog_Base *)>;
    explicit Dialogs(QList<Handler> handlers = {}) : m_handlers(std::move(handlers))
    {
        Dialog_Base::setExecHook([this](Dialog_Base *d) {
            titles << d->titleBar()->title();
            contents << d->contentWidget()->metaObject()->className();
            if (m_handlers.isEmpty())
                return int(RESULT_CANCEL);
            const Handler handler =
                m_handlers.size() > 1 ? m_handlers.takeFirst() : m_handlers.first();
            return handler(d);
        });
    }
    ~Dialogs() { Dialog_Base::setExecHook({}); }
    Dialogs(const Dialogs &) = delete;
    Dialogs &operator=(const Dialogs &) = delete;

    QStringList titles;
    QStringList contents;

private:
    QList<Handler> m_handlers;
};

// A page's button by its name in the form (the style sheet renames some).
inline QPushButton *formButton(const QWidget &page, const char *name)
{
    for (QPushButton *b : page.findChildren<QPushButton *>()) {
        if (b->property("formName").toString() == QLatin1String(name))
            return b;
    }
    return nullptr;
}

inline LUDevice *deviceNamed(const QString &name)
{
    for (LUDevice *d : Service::getDevicesModel()->devices()) {
        if (d->Name == name)
            return d;
    }
    return nullptr;
}

inline QStringList deviceNames()
{
    QStringList names;
    for (const LUDevice *d : Service::getDevicesModel()->devices())
        names << d->Name;
    return names;
}

// A device of the page tests' fleet: the admin account with the fleet
// password, and the profile's own settings.
inline QJsonObject fleetDevice(const char *name, const char *profile, QJsonObject settings = {})
{
    settings.insert(QStringLiteral("users"),
                    QJsonArray{QJsonObject{{"name", "admin"}, {"password", FleetPassword}}});
    return DevsimFixture::device(QString::fromLatin1(name), QString::fromLatin1(profile), {}, {},
                                 settings);
}

// Once per page test program: the database, the fleet ("dvr", "cam" and
// these), the libraries and the LAN search pointed at it; an error text.
inline QString startPagesFleet(DevsimFixture *devsim, const QJsonArray &more)
{
    qRegisterMetaType<ResultType>("ResultType");
    GroupsFixture::setUp();
    const QString error = startFleet(devsim, more);
    if (error.isEmpty())
        LanSearch::pointDiscoveryAt(*devsim);
    return error;
}

// After each page test: no dialog answered any more, every device logged
// out, the database emptied and the emulator's sessions of these devices
// dropped; false when the emulator refused.
inline bool endPageTest(DevsimFixture &devsim, std::initializer_list<const char *> names)
{
    Dialog_Base::setExecHook({});
    if (LUDevicesModel *devices = Service::getDevicesModel()) {
        for (LUDevice *device : devices->devices())
            device->logout();
    }
    GroupsFixture::reset();
    bool dropped = true;
    for (const char *name : names)
        dropped = devsim.ok({{"cmd", "drop"}, {"device", name}}) && dropped;
    return dropped;
}

// The search leaves library workers behind that must end before exit.
inline void endPagesFleet()
{
    GroupsFixture::stopModels();
    DevCleanup();
}

inline QStringList texts(std::initializer_list<int> ids)
{
    QStringList list;
    for (int id : ids)
        list << languageText(id);
    return list;
}

} // namespace DevicePages
