#pragma once

#include "remoteconfig/framework/fieldform.h"
#include "remoteconfig/framework/paramdlg.h"

#include <QByteArray>
#include <QPointer>
#include <QString>

#include <array>
#include <functional>

class CheckBox;
class ComboBox;
class LineEdit;
class QLabel;
class QLineEdit;
class QPushButton;
class RemoteSetWidget;

// 802.1X port authentication of a camera (page 54, parameter 1003): the
// account, the version and three certificate items, each installed from a
// local file or deleted on the device by a save of the whole record that
// carries a request. A request goes out once: after the device took it,
// the next save sends none. A certificate larger than its field is
// refused, never cut.
class IEEEPage : public ParamDlg
{
    Q_OBJECT
public:
    static constexpr int CertificateSize = 19456;
    enum Item { CA, CC, CPK, ItemCount };

    // Asks the user for a certificate file; an empty text: none chosen.
    using FileChooser = std::function<QString(QWidget *parent, const QString &startFolder)>;
    static void setFileChooser(FileChooser chooser);

    explicit IEEEPage(QWidget *parent = nullptr);

    void initPage() override;
    int getParam() override;
    // No factory values: Default leaves the page as it is.
    int getDefaultParam() override { return 0; }
    int setParam() override;

    // The window whose Save the install and delete buttons run.
    void setWindow(RemoteSetWidget *window);
    const QByteArray &block() const { return m_block; }
    QString path(Item item) const { return m_paths[size_t(item)]; }

public slots:
    void OnCAScanClicked() { scan(CA); }
    void OnCCScanClicked() { scan(CC); }
    void OnCPKScanClicked() { scan(CPK); }
    void OnCAInstallClicked() { install(CA); }
    void OnCCInstallClicked() { install(CC); }
    void OnCPKInstallClicked() { install(CPK); }
    void OnCADeleteClicked() { remove(CA); }
    void OnCCDeleteClicked() { remove(CC); }
    void OnCPKDeleteClicked() { remove(CPK); }

private:
    struct Row
    {
        QLineEdit *path = nullptr;
        QPushButton *scan = nullptr;
        QPushButton *install = nullptr;
        QPushButton *remove = nullptr;
        QLabel *status = nullptr;
    };

    void scan(Item item);
    void install(Item item);
    void remove(Item item);
    void saveNow();
    void showPresence();

    CheckBox *m_enable;
    ComboBox *m_version;
    LineEdit *m_user;
    LineEdit *m_password;
    std::array<Row, ItemCount> m_rows;
    std::array<QString, ItemCount> m_paths;
    RemoteConfig::FieldForm m_form;
    QByteArray m_block;
    QByteArray m_reply;
    QPointer<RemoteSetWidget> m_window;
    bool m_loaded = false;
};
