#pragma once

#include "devices/onlinedeviceinfo.h"
#include "widgets/widget_dialogbase.h"

#include <QHash>
#include <QList>
#include <QSet>
#include <QString>

class LUDevice;
class LUOnlineDevicesModel;
class LuTableView;
class QComboBox;
class QLabel;
class QLineEdit;
class QModelIndex;
class QPushButton;
class widget_device_modify;

// Searches the LAN (the configured search target only) for devices, lists
// them, shows the network details of a clicked row, changes the network
// settings of a found device, and hands the rows the user chose to its
// opener (result 1). The found devices stay rows of the shared
// found-devices model until its next clear.
class Widget_Device_Online : public Widget_DialogBase
{
    Q_OBJECT
public:
    // searchType: 0 the maker's devices, 1 the second family, -1 both.
    explicit Widget_Device_Online(int searchType, QWidget *parent = nullptr);
    ~Widget_Device_Online() override;

    int searchType() const { return m_searchType; }
    // Read by the opener after result 1, in selection order.
    QList<LUDevice *> chosenDevices() const { return m_chosen; }
    // 0 "P2P ID", 1 "IP".
    int chosenLoginType() const { return m_loginType; }
    // Between a search's start and its end (or its failed start).
    bool isSearching() const { return m_searching; }
    int resultCount() const { return int(m_results.size()); }
    // Devices that answered once the list was full ("device/searchMaxRows").
    int overLimit() const { return m_overLimit; }
    QLabel *limitLine() const { return m_limitLine; }
    // What the line under the table says of second-family devices that
    // answered the search in an edition that does not add them.
    static QString otherFamilyLine(int count)
    {
        return QStringLiteral("%1 device(s) of the second device family answered; this "
                              "edition does not add them from the LAN search.")
            .arg(count);
    }
    // The network dialog while it is open, else null.
    widget_device_modify *networkDialog() const { return m_networkDialog; }

public slots:
    void refresh();
    void exitOnLineDevice();
    void select();
    void selectionChangedResponse(const QModelIndex &index);
    void ModifyDeviceInfo(const QModelIndex &index);
    void sendModifyInfo(void *info);

protected:
    void customEvent(QEvent *event) override;

private:
    void buildForm();
    void applyTexts();
    void startSearch();
    void stopOwnSearch();
    void setSearching(bool searching);
    void forgetResults();
    void clearDetails();
    void bindTable();
    void onSearchEnd();
    void onSearchRecord(const QByteArray &record);
    // A device that answered again: its row shows the newer answer.
    bool replaceResult(const OnlineDeviceInfo &info, const QByteArray &record);
    void showLimitLine();
    void showDetails(const OnlineDeviceInfo &info);
    OnlineDeviceInfo *infoForRow(const LUDevice *device) const;
    LUOnlineDevicesModel *model() const;

    int m_searchType = -1;
    bool m_searching = false;
    // This dialog started the facade's search and has not stopped it yet:
    // only then does it stop it, so a dialog whose start was refused never
    // ends another one's search.
    bool m_searchOwned = false;
    QList<OnlineDeviceInfo *> m_results;
    QHash<QString, OnlineDeviceInfo *> m_byIdentity; // the same records, by identity()
    int m_overLimit = 0;
    // Identities of the second-family devices that answered and were not
    // taken.
    QSet<QString> m_otherFamily;
    QLabel *m_limitLine = nullptr;
    QList<LUDevice *> m_chosen;
    LUDevice *m_current = nullptr;
    QString m_oldAddress;
    OnlineDeviceInfo *m_changing = nullptr;
    OnlineDeviceInfo m_saved;
    widget_device_modify *m_networkDialog = nullptr;
    bool m_lastChangeFailed = false;
    int m_loginType = 0;

    LuTableView *OnlineTableView = nullptr;
    QLabel *label_5 = nullptr;
    QPushButton *m_pBtnRefresh = nullptr;
    QPushButton *m_pBtnSelect = nullptr;
    QPushButton *m_pBtnExit = nullptr;
    QLabel *label_2 = nullptr;
    QLineEdit *m_pEdtIP = nullptr;
    QLabel *m_pLabID = nullptr;
    QLineEdit *m_pEditID = nullptr;
    QLabel *m_pLabLoginType = nullptr;
    QComboBox *m_pComType = nullptr;
    QLabel *label_3 = nullptr;
    QLineEdit *m_pPort = nullptr;
    QLabel *label_6 = nullptr;
    QLineEdit *m_pNetMask = nullptr;
    QLabel *label_8 = nullptr;
    QLineEdit *m_pMac = nullptr;
    QLabel *label_7 = nullptr;
    QLineEdit *m_pIEPort = nullptr;
    QLabel *label_devName = nullptr;
    QLineEdit *m_pDevName = nullptr;
    QLabel *label_12 = nullptr;
    QLineEdit *m_pChannelNum = nullptr;
    QLabel *label_11 = nullptr;
    QLineEdit *m_pVersion = nullptr;
    QLabel *label_9 = nullptr;
    QLineEdit *m_pEdtPort_2 = nullptr;
};
