#pragma once

// What the remote configuration tests share: an emulated fleet, device
// connection objects logged in to it, pages the tests register under the
// names of pages not built yet, and the window's buttons and texts.

#include "support/devicefixture.h"
#include "device/ludevice.h"
#include "remoteconfig/framework/paramdlg.h"
#include "support/devsim/devsimfixture.h"

#include <QByteArray>
#include <QImage>
#include <QJsonObject>
#include <QString>

#include <algorithm>
#include <cstring>
#include <memory>

class ComboBox;
class QComboBox;
class QLineEdit;
class RemoteSetWidget;

namespace RemoteConfigTest {

// The language table and settings the window reads.
void initClient();

// A device of the fleet with the administrator account.
QJsonObject fleetDevice(const QString &name, const QString &profile, const QJsonObject &extra = {});
// The fleet started and the libraries pointed at it; an error text.
QString startRemoteFleet(DevsimFixture *devsim, const QJsonArray &devices);

// The elements an emulated device holds of a parameter, and planting them.
QList<QByteArray> deviceElements(DevsimFixture *devsim, const QString &device, int paramId);
bool plantElements(DevsimFixture *devsim, const QString &device, int paramId,
                   const QList<QByteArray> &elements);

// A page class that reads and writes one parameter of the fleet's list
// (the maintenance record, 525) and counts its calls: the stand-in for the
// pages that later issues build.
class TestPage : public ParamDlg
{
    Q_OBJECT
public:
    explicit TestPage(QWidget *parent = nullptr);

    int getParam() override;
    int getDefaultParam() override;
    int setParam() override;

    int queries = 0;
    int writes = 0;
    int nextSetResult = 0; // -1: the page told the user itself
    bool useDevice = true; // false: answers without the device
    int queryResult = 0;   // without the device
    ::ComboBox *combo;
};

// Registers TestPage under a page class name (once per name).
void registerTestPage(const QString &className);

QString text(int id);
// The status line texts of the window.
QString queried(const QString &button, bool ok);
QString saveSent(const QString &page);
// A failed save of the action (text 613 Save, 614 Save All) with its reason.
enum SaveFailure { NothingSent = 94017, DeviceForbids = 94012 };
QString saveFailed(SaveFailure reason, int action = 613);

// A picture that differs from pixel to pixel, so a blend over it shows in
// every colour; and how many pixels of two pictures differ by more than
// the tolerance in any colour (-1 when their sizes differ).
QImage testPicture(QSize size);
int differingPixels(const QImage &a, const QImage &b, int tolerance);

// Indices of the window's pages that several tests open.
constexpr int LivePageIndex = 0;
constexpr int CloudPageIndex = 19;
constexpr int IntrusionPageIndex = 55;
constexpr int StationaryPageIndex = 56;
constexpr int LinePageIndex = 57;

// A wire record as the device sends it, and one read back from what a
// page sent (zero where the bytes fall short).
template <typename Record> QByteArray recordBytes(const Record &record)
{
    return QByteArray(reinterpret_cast<const char *>(&record), sizeof record);
}
template <typename Record> Record recordFrom(const QByteArray &bytes)
{
    Record record;
    std::memset(&record, 0, sizeof record);
    std::memcpy(&record, bytes.constData(), std::min(sizeof record, size_t(bytes.size())));
    return record;
}

// A row of a combo box chosen as the user chooses it, with the signal the
// pages listen to.
void choose(QComboBox *box, int row);
// A line edit's text replaced by typing.
void typeOver(QLineEdit *edit, const QString &text);

} // namespace RemoteConfigTest
