#pragma once

#include "remoteconfig/framework/paramdlg.h"

#include <QByteArray>
#include <QList>
#include <QVector>

class QPushButton;
class QTableWidget;

// The IP channels of a recorder: one row per channel, with the camera bound
// to it. Binding (one by address, or several found by the recorder's own
// search), editing and removing write parameter 530 at once and read the
// list again; the window's Save has nothing of its own to send.
class IPCamera : public ParamDlg
{
    Q_OBJECT
public:
    enum OPERATION_FLAG { OPERATION_NONE = -1, OPERATION_ADD = 0, OPERATION_DELETE = 1,
                          OPERATION_EDIT = 2 };
    enum Column { CheckColumn = 0, LabelColumn = 1, AddDeleteColumn = 2, EditColumn = 3,
                  StateColumn = 4, ColumnCount = 13 };

    explicit IPCamera(QWidget *parent = nullptr);

    int getParam() override;
    int getDefaultParam() override;
    int setParam() override;
    void initPage() override;

    QTableWidget *table() const { return m_table; }
    QPushButton *deleteButton() const { return m_delete; }
    QPushButton *quickAddButton() const { return m_quickAdd; }
    const QList<QByteArray> &records() const { return m_records; }
    // The list index of the first IP channel's record: the analog channels
    // of a hybrid recorder come first.
    int firstRecord() const;
    // The list index (the channel) of a row's record, or -1. The IP
    // channels come first; on a hybrid recorder the analog channels switched
    // off (free for a camera) or holding one follow, each addressing its
    // own channel.
    int recordOf(int row) const;
    bool rowChecked(int row) const { return row >= 0 && row < m_rowChecked.size() && m_rowChecked[row]; }

signals:
    void tableRequest(int operation, int row);

public slots:
    void OnCellClicked(int row, int column);
    void OnCellChanged(int row, int column);
    void tableReponse(int operation, int row);
    void OnDeleteClicked();
    void OnQuickAddClicked();
    void refrush() { getParam(); }

private:
    void fillTable();
    bool hasRecord(int row) const;
    // Rows below the POE channel count refuse changes while the first
    // record says the POE ports are not free.
    bool poeLocked(int row) const;
    int channelsInUse() const;
    // The switches of the analog channels (parameter 597), one per analog
    // channel; empty when the read fails.
    QVector<bool> readAnalogSwitches();
    // The analog channels switched on; none when the read fails.
    int analogChannelsOn();
    void mapRows(const QVector<bool> &analogOn);
    void toast(const QString &text) const;
    int write(const QList<QByteArray> &records);
    // The add or edit dialog; the record the user accepted is written.
    void writeFromDialog(QWidget *content);

    QTableWidget *m_table;
    QPushButton *m_delete;
    QPushButton *m_quickAdd;
    QList<QByteArray> m_records;
    QVector<bool> m_configured; // per row: a camera is bound
    QVector<bool> m_rowChecked; // per row: checked by a click
    QVector<bool> m_inUse;      // per row: the channel-in-use flags
    QVector<int> m_rowRecord;   // per row: the list index of its record, or -1
    QByteArray m_pending;       // what an add or edit writes
    int m_operation = OPERATION_NONE;
    int m_operationRow = -1;
    int m_poeChannels = 0;
    bool m_queryOk = false;
};
