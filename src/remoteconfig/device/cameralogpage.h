#pragma once

#include "remoteconfig/framework/logquerypage.h"
#include "remoteconfig/framework/paramdlg.h"

#include <QByteArray>
#include <QStringList>

class ComboBox;
class DateEdit;
class QLabel;
class QPushButton;
class QTableWidget;
class TimeEdit;

// The camera log page (index 39 of cameras and of recorders of type 0):
// a query by main and minor type and time range, answered as event 1017;
// each reply fills the table, with the entry's details as a tool tip, and
// goes to a report file. Reads and writes no device parameter.
class NewIPCDevLog : public ParamDlg, public LogQueryPage
{
    Q_OBJECT
public:
    static constexpr int MaxShown = 4000;
    static constexpr int ReplyHeadSize = 8;
    static constexpr int RecordHeadSize = 16;

    explicit NewIPCDevLog(QWidget *parent = nullptr);

    int getParam() override { return -2; }
    int getDefaultParam() override { return 0; }
    int setParam() override { return 0; }
    void initPage() override;

    QPushButton *searchButton() const override { return m_search; }
    QPushButton *openFolderButton() const override { return m_openFolder; }
    int OnBtnSearchClicked() override;
    void openLogFolder() override;

    // Shows a reply and writes its report file; false for a malformed one,
    // which shows nothing.
    bool showLogResult(const QByteArray &reply);
    // The detail lines of one record (each ending in a line feed); empty
    // when its main type has none.
    QString detailText(const QByteArray &record) const;
    // Whether every record of the reply lies within it and is long enough
    // for the fields its main type has.
    static bool wellFormed(const QByteArray &reply);

    ComboBox *mainType() const { return m_mainType; }
    ComboBox *minorType() const { return m_minorType; }
    DateEdit *startDate() const { return m_startDate; }
    TimeEdit *startTime() const { return m_startTime; }
    DateEdit *endDate() const { return m_endDate; }
    TimeEdit *endTime() const { return m_endTime; }
    QTableWidget *table() const { return m_table; }
    QString lastReportPath() const { return m_lastReport; }
    // The condition of the last query that went out (24 bytes).
    QByteArray lastCondition() const { return m_condition; }
    QString typeName(int code) const;

public slots:
    void OnMainTypeChanged(int index);

protected:
    void customEvent(QEvent *event) override;

private:
    void buildLayout();

    ComboBox *m_mainType;
    ComboBox *m_minorType;
    QLabel *m_minorLabel;
    QPushButton *m_search;
    QPushButton *m_openFolder;
    DateEdit *m_startDate;
    TimeEdit *m_startTime;
    DateEdit *m_endDate;
    TimeEdit *m_endTime;
    QTableWidget *m_table;
    QStringList m_logTypeNames;
    QByteArray m_condition;
    QString m_lastReport;
    int m_kind = 0;
};
