#pragma once

// What the tests of the service pages with a device test share: typing and
// choosing as the user does, the device's records and remote-command log,
// scripted answers, and a return to the factory's network settings.

#include "remoteconfigfixture.h"

#include "device/configrecords.h"
#include "device/devicefacade.h"
#include "remoteconfig/framework/remotesetwidget.h"
#include "remoteconfig/remoteconfigdialogbase.h"

#include <QComboBox>
#include <QJsonArray>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <cstring>

namespace ServicePageTest {

inline void type(QLineEdit *edit, const QString &text)
{
    edit->setFocus();
    edit->selectAll();
    QTest::keyClick(edit, Qt::Key_Backspace);
    for (QChar c : text) {
        QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(c));
        QCoreApplication::sendEvent(edit, &press);
    }
}

// The text of a block's field, up to its NUL.
inline QByteArray textAt(const QByteArray &block, int offset, int width)
{
    const QByteArray f = block.mid(offset, width);
    const int end = int(f.indexOf('\0'));
    return end < 0 ? f : f.left(end);
}

inline QByteArray field(const QByteArray &text, int width)
{
    return text + QByteArray(width - int(text.size()), '\0');
}

// The shown window's page of that index, opened by its button.
inline ParamDlg *openPage(RemoteConfigDialogBase &dialog, int index)
{
    dialog.show();
    RemoteSetWidget *window = dialog.remoteSetWidget();
    QPushButton *button = window->pageButton(index);
    if (!button || !window->buttonAvailable(index))
        return nullptr;
    button->click();
    return window->shownIndex() == index ? window->page(index) : nullptr;
}

// The commands the device received, oldest first, with their data.
inline QList<QPair<int, QByteArray>> remoteLog(DevsimFixture &devsim, const QString &device)
{
    QList<QPair<int, QByteArray>> out;
    const QJsonObject reply = devsim.command({{"cmd", "remoteLog"}, {"device", device}});
    for (const QJsonValue &v : reply.value("commands").toArray()) {
        const QJsonObject o = v.toObject();
        out.append({o.value("command").toInt(),
                    QByteArray::fromBase64(o.value("data").toString().toLatin1())});
    }
    return out;
}

inline bool scriptReply(DevsimFixture &devsim, const QString &device, int command,
                        const QJsonObject &reply)
{
    QJsonObject request = reply;
    request.insert("cmd", "scriptReply");
    request.insert("device", device);
    request.insert("command", command);
    return devsim.ok(request);
}

// Parameter 521 with category 2: the device's network settings as shipped.
inline bool restoreNetwork(LUDevice *device)
{
    DODivDefaultsRecord r;
    std::memset(&r, 0, sizeof r);
    r.size = sizeof r;
    r.categories[2] = 1;
    ParamSetRequest request;
    std::memset(&request, 0, sizeof request);
    request.paramId = DODIV_PARAM_DEFAULTS;
    request.head = &r;
    return DevSetParam(device->getSession(), &request) == 0;
}

} // namespace ServicePageTest
