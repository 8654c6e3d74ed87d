#pragma once

#include "remoteconfig/framework/paramdlg.h"

#include <QByteArray>
#include <QDate>
#include <QTime>
#include <QTimer>

class ComboBox;
class DateEdit;
class GroupBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class TimeEdit;

// The date and time page (index 22): the device clock, which keeps ticking
// on the page, the display formats, daylight saving by week rule or by
// date, NTP and the time zone, all in parameter 524. The record comes in a
// 160-byte form or an older 72-byte form, and a save uses the form of the
// last read. The sync button sets the device clock to the PC's and saves.
class GeneralPage : public ParamDlg
{
    Q_OBJECT
public:
    static constexpr int ParamId = 524;
    static constexpr int RecordSize = 160;
    static constexpr int ShortSize = 72;
    static constexpr int TimeBlockSize = 44;
    static constexpr int NtpBlockSize = 20;
    static constexpr int ShortNtpBlockSize = 12;
    static constexpr int UserNtpOffset = 88;
    static constexpr int UserNtpMaxBytes = 63;
    static constexpr int ChangeTimeOffset = 82;

    explicit GeneralPage(QWidget *parent = nullptr);

    int setParam() override;
    void initPage() override;

    static bool isValidDeviceTime(int year, int month, int day, int hour, int minute, int second);
    static int compareMonthDay(const QDate &start, const QDate &end);
    static int compareTimeOfDay(const QTime &start, const QTime &end);
    // The text's UTF-8 cut to whole characters within maxBytes.
    static QByteArray utf8Prefix(const QString &text, int maxBytes);
    static QString timeZoneText(int index);
    static int fixedTextId(int index);

    // What the tests drive and read.
    DateEdit *deviceDate() const { return m_deviceDate; }
    TimeEdit *deviceTime() const { return m_deviceTime; }
    QLineEdit *amPm() const { return m_amPm; }
    QPushButton *syncButton() const { return m_sync; }
    QLabel *persianLabel() const { return m_persian; }
    ComboBox *dateFormat() const { return m_dateFormat; }
    ComboBox *timeFormat() const { return m_timeFormat; }
    QLineEdit *fixedText() const { return m_fixedText; }
    QLineEdit *fixedFlag() const { return m_fixedFlag; }
    ComboBox *listChoice() const { return m_listChoice; }
    ComboBox *familySwitch() const { return m_familySwitch; }
    GroupBox *dstGroup() const { return m_dstGroup; }
    ComboBox *dstChoice() const { return m_dstChoice; }
    ComboBox *dstMode() const { return m_dstMode; }
    QGroupBox *weekGroup() const { return m_weekGroup; }
    QGroupBox *dateGroup() const { return m_dateGroup; }
    ComboBox *weekCombo(bool end, int which) const { return m_week[end ? 3 + which : which]; }
    TimeEdit *weekTime(bool end) const { return end ? m_weekEndTime : m_weekStartTime; }
    DateEdit *dstDate(bool end) const { return end ? m_dstEndDate : m_dstStartDate; }
    TimeEdit *dstTime(bool end) const { return end ? m_dstEndTime : m_dstStartTime; }
    GroupBox *ntpGroup() const { return m_ntpGroup; }
    ComboBox *ntpServer() const { return m_ntpServer; }
    QLineEdit *userNtpServer() const { return m_userNtp; }
    ComboBox *timeZone() const { return m_timeZone; }
    bool shortForm() const { return m_shortForm; }
    // Whether the next save asks the device to take the page's clock.
    bool clockChangePending() const { return m_clockChanged; }
    // Whether the next save writes the daylight saving start (end false)
    // or end: the device held one there, the operator chose one, or he
    // switched daylight saving on.
    bool dstWritten(bool end) const;

public slots:
    void OnBnClickedCheckDst();
    void OnCbnSelchangeDstmode();
    void OnBnClickedButtonPc();
    void OnCbnSelchangeTimeformat();
    void OnCbnSelchangeDateformat();
    void OnDtnDatetimechangeTime();
    void UserDefined(int index);
    void OnTimeChanged(const QDate &date);
    void timeAdd();

private:
    int readValues(bool defaults) override;
    void showPersian(const QDate &date);
    void onDeviceDateEdited();
    void onDstEdited(bool end);
    bool ntpShiftedIndexes() const;
    bool formatsAt76() const;
    // The window's status line, for the sync button's own save.
    void reportSyncSave(int result);

    QByteArray m_record = QByteArray(RecordSize, '\0');
    QByteArray m_short = QByteArray(ShortSize, '\0');
    QByteArray m_timeBlock = QByteArray(TimeBlockSize, '\0');
    QByteArray m_ntpBlock = QByteArray(NtpBlockSize, '\0');
    bool m_shortForm = false;
    bool m_clockChanged = false;
    // Per end of daylight saving: a date and time the device held, and an
    // edit of the operator's since the last load.
    bool m_dstHeld[2] = {false, false};
    bool m_dstEdited[2] = {false, false};
    bool m_dstHeldOn = false;
    QTimer m_clock;

    DateEdit *m_deviceDate;
    TimeEdit *m_deviceTime;
    QLineEdit *m_amPm;
    QPushButton *m_sync;
    QLabel *m_persian;
    ComboBox *m_dateFormat;
    ComboBox *m_timeFormat;
    QLineEdit *m_fixedText;
    QLineEdit *m_fixedFlag;
    ComboBox *m_listChoice;
    ComboBox *m_familySwitch;
    ComboBox *m_hiddenSwitch;
    QLabel *m_fixedTextLabel;
    QLabel *m_fixedFlagLabel;
    QLabel *m_listLabel;
    QLabel *m_familyLabel;
    QLabel *m_hiddenLabel;
    GroupBox *m_dstGroup;
    ComboBox *m_dstChoice;
    ComboBox *m_dstMode;
    QGroupBox *m_weekGroup;
    QGroupBox *m_dateGroup;
    ComboBox *m_week[6];
    TimeEdit *m_weekStartTime;
    TimeEdit *m_weekEndTime;
    DateEdit *m_dstStartDate;
    DateEdit *m_dstEndDate;
    TimeEdit *m_dstStartTime;
    TimeEdit *m_dstEndTime;
    GroupBox *m_ntpGroup;
    ComboBox *m_ntpServer;
    QLineEdit *m_userNtp;
    ComboBox *m_timeZone;
};
