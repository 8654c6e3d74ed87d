#pragma once

#include "remoteconfig/framework/paramdlg.h"

#include <QByteArray>

class ComboBox;
class DateEdit;
class QPushButton;
class QTableWidget;
class TimeEdit;

// The device log page of older recorders (index 39): the device's list of
// up to 300 entries (parameter 324), searched by writing a condition
// (parameter 580) through the window's save path and reading the list
// again.
class DevLog : public ParamDlg
{
    Q_OBJECT
public:
    static constexpr int ListId = 324;
    static constexpr int SearchId = 580;
    static constexpr int ListSize = 19208;
    static constexpr int SearchSize = 56;
    static constexpr int MaxEntries = 300;

    explicit DevLog(QWidget *parent = nullptr);

    int getParam() override;
    int getDefaultParam() override { return 0; }
    int setParam() override;
    void initPage() override;

    // The search block the controls give (56 bytes).
    QByteArray collectSearch() const;

    ComboBox *typeCombo() const { return m_type; }
    QPushButton *searchButton() const { return m_search; }
    DateEdit *startDate() const { return m_startDate; }
    TimeEdit *startTime() const { return m_startTime; }
    DateEdit *endDate() const { return m_endDate; }
    TimeEdit *endTime() const { return m_endTime; }
    QTableWidget *table() const { return m_table; }

public slots:
    void OnBtnSearchClicked();

private:
    void fillTable();

    QByteArray m_list;
    ComboBox *m_type;
    QPushButton *m_search;
    DateEdit *m_startDate;
    TimeEdit *m_startTime;
    DateEdit *m_endDate;
    TimeEdit *m_endTime;
    QTableWidget *m_table;
};
