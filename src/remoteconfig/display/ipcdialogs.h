#pragma once

// The dialogs of the IP channel page that edit one channel's camera or
// collect a camera to bind. Neither talks to the device: each hands back a
// whole 448-byte record, which the page writes.

#include "widgets/widget_dialogbase.h"

#include <QByteArray>
#include <QList>

class QComboBox;
class QLineEdit;
class QPushButton;

// The record a dialog hands back (Dialog_Base::resultObject); it belongs
// to the dialog's content.
class IpChannelResult : public QObject
{
    Q_OBJECT
public:
    IpChannelResult(const QByteArray &bytes, QObject *parent) : QObject(parent), record(bytes) {}
    QByteArray record;
};

class IPCEdit : public Widget_DialogBase
{
    Q_OBJECT
public:
    explicit IPCEdit(const QByteArray &record, int channel = 0, QWidget *parent = nullptr);

    // The page's whole list, for the duplicate-address check.
    void setList(const QList<QByteArray> &list) { m_list = list; }

public slots:
    void OnClickOk();
    void OnClickCancel();

private:
    void showRecord();

    QByteArray m_record;
    QList<QByteArray> m_list;
    QLineEdit *m_pEditChannel;
    QLineEdit *m_pEditChAlias;
    QComboBox *m_pComAliasPos;
    QLineEdit *m_pEditIP;
    QLineEdit *m_pEditNetmask;
    QLineEdit *m_pEditPort;
    QComboBox *m_pComProtocol;
    QLineEdit *m_pEditUser;
    QLineEdit *m_pEditPwd;
    QPushButton *m_pBtnOK;
    QPushButton *m_pBtnCancel;
    bool m_protocolChosen = false;
};

class IPCAdd : public Widget_DialogBase
{
    Q_OBJECT
public:
    explicit IPCAdd(QWidget *parent = nullptr);

public slots:
    void OnClickOk();
    void OnClickCancel();

private:
    QLineEdit *m_pEditIP;
    QLineEdit *m_pEditPort;
    QComboBox *m_pComProtocol;
    QLineEdit *m_pEditName;
    QLineEdit *m_pEditPwd;
    QLineEdit *m_pNetmask;
    QPushButton *m_pBtnOK;
    QPushButton *m_pBtnCancel;
};
