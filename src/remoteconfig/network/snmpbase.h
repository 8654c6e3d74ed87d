#pragma once

#include "remoteconfig/framework/recordpage.h"

#include <QList>

class CheckBox;
class LineEdit;

// The SNMP agent (page 40, parameter 1001): SNMPv1 and SNMPv2c, their
// communities, and traps. Rows hidden by the boxes keep their values and
// are saved. Version bits other than the two go back as read.
class SnmpBase : public RecordPage
{
    Q_OBJECT
public:
    explicit SnmpBase(QWidget *parent = nullptr);

    void initPage() override;

public slots:
    void OnSNMPV1Clicked();
    void OnSNMPV2CClicked();
    void OnSNMPTrapClicked();

protected:
    void showRecord() override;
    bool acceptSave() override;
    void finishRecord(QByteArray *record) const override;

private:
    void versionChanged(CheckBox *changed, CheckBox *other);
    QString shownAddress() const;

    CheckBox *m_v1;
    CheckBox *m_v2;
    CheckBox *m_trap;
    LineEdit *m_address;
    QList<QWidget *> m_communityRows;
    QList<QWidget *> m_trapRows;
};
