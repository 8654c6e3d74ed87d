#pragma once

#include "widgets/widget_dialogbase.h"

#include <QByteArray>
#include <QList>
#include <QVector>

class QLineEdit;
class QPushButton;
class QTableWidget;
struct RemoteDeviceInfo;

// The cameras a recorder found on its network (temporary parameter 310):
// the checked ones are bound to free channels in one write of parameter
// 530, with one user name and password for all.
class IPCAddQuick : public Widget_DialogBase
{
    Q_OBJECT
public:
    // What the page hands over: its rows' channel-in-use flags and
    // channels (one each per row that has a record), and what the capacity
    // rule counts.
    struct Context
    {
        QVector<bool> inUse;
        QVector<int> channels;
        int channelCount = 0;
        int poeChannels = 0;
        int analogOn = 0;     // analog channels switched on
        int deviceType = 0;
    };

    IPCAddQuick(QWidget *parent, RemoteDeviceInfo *info);

    void setContext(const Context &context) { m_context = context; }

    virtual void initTable();
    virtual int search();
    // The write's result; 1 when nothing was written.
    virtual int addChecked();

    QTableWidget *table() const { return m_table; }
    QPushButton *searchButton() const { return m_pSearchBtn; }
    QPushButton *addButton() const { return m_pAddBtn; }
    const QList<QByteArray> &found() const { return m_found; }

public slots:
    void Refresh();
    void OnCellClicked(int row, int column);
    void OnCellChanged(int row, int column);
    void OnAddClicked();
    void OnCancelClicked();

protected:
    void showEvent(QShowEvent *event) override;

private:
    static void foundCallback(const void *record, void *dialog);
    void fillTable();
    QByteArray channelRecord(const QByteArray &found) const;
    void toast(const QString &text) const;

    RemoteDeviceInfo *m_info;
    QTableWidget *m_table;
    QLineEdit *m_pEditUserName;
    QLineEdit *m_pEditPassword;
    QPushButton *m_pSearchBtn;
    QPushButton *m_pAddBtn;
    QPushButton *m_pCancelBtn;
    QList<QByteArray> m_found;
    QVector<bool> m_checked;
    Context m_context;
};
