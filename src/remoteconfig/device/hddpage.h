#pragma once

#include "remoteconfig/framework/paramdlg.h"

#include "device/diskparam.h"

class ComboBox;
class QTableWidget;

// The disk page (index 17): the device's disks, or a camera's SD card, with
// number, state, two sizes and a value, and the overwrite choice that
// applies to all of them (parameter 503). Only the choice is written.
class HDDPage : public ParamDlg
{
    Q_OBJECT
public:
    explicit HDDPage(QWidget *parent = nullptr);

    int setParam() override;
    void initPage() override;

    ComboBox *overwriteBox() const { return m_overwrite; }
    QTableWidget *diskTable() const { return m_table; }
    QString choiceLabel() const;

    // The query's callbacks: the head, then one call per disk record.

    // A size in KiB as the table shows it: GiB, or MiB below 1 GiB.
    static QString sizeText(quint64 kib);

private:
    int readValues(bool defaults) override;
    void resetTable();
    void addDisk(const DiskParam::Disk &disk);

    class QLabel *m_choiceLabel;
    ComboBox *m_overwrite;
    QTableWidget *m_table;
    bool m_numberByRow = false;
};
