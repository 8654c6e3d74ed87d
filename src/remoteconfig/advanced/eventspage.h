/*
 * Declares a page that holds all three records but shows one at a time. The widgets are the
 * working copy of the shown record, and m_records holds the rest until setParam writes them.
 */
#pragma once

// The device's reaction to its three built-in events (parameter 517, three
// 32-byte records): item 0 of the selector shows record 2, item 2 record 0.

#include "remoteconfig/framework/paramdlg.h"

#include <QList>

class CheckBox;
class ComboBox;
class GroupBox;
class LuComboBox;
class QLabel;
class RecScheduleBox;

class EventsPage : public ParamDlg
{
    Q_OBJECT
public:
    static constexpr int PageIndex = 28;

    explicit EventsPage(QWidget *parent = nullptr);

    void initPage() override;
    int setParam() override;

    const QList<QByteArray> &records() const { return m_records; }
    int shownRecord() const { return m_shown; }

public slots:
    void doChannelComboBoxChanged();
    void OnBnClickedCheckAlarm();
    void OnBnClickedCheckOutput();

private:
    int readValues(bool defaults) override;
    void storeRecord();
    void showRecord(int n);
    bool extended() const;

    QList<QByteArray> m_records;
    // Index of the record now in the widgets, and the one storeRecord writes to.
    int m_shown = 0;
    // Index of the record to show next, set from the selector before the switch.
    int m_next = 2;
    int m_outputs = 0;
    // Keeps the output byte of the shown record when no widget displays it.
    bool m_outputState = false;
    bool m_loaded = false;

    LuComboBox *m_event;
    GroupBox *m_group;
    QLabel *m_outputLabel;
    ComboBox *m_output;
    RecScheduleBox *m_outputBox;
    QLabel *m_outputTimeLabel;
    ComboBox *m_outputTime;
    QLabel *m_label1477;
    ComboBox *m_combo1477;
    CheckBox *m_check1475;
    CheckBox *m_check1476;
};
