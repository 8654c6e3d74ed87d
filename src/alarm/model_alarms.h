#pragma once

#include "alarm/alarmpopupplacement.h"

#include "core/filesinwriting.h"
#include "core/serviceslot.h"
#include "device/reopenpacing.h"
#include <QDateTime>
#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QThreadPool>
#include <QVector>

class AlarmTable;
class Dialog_Base;
class LUAlarmConfig;
class LUDevice;
class LUGroupChannel;
class LUGroupDevice;
class QAbstractItemModel;
class QTimer;
class QWidget;
struct PlayHandle;

// One alarm report of one channel, as listed in the status bar. The list
// owns its alarms; an alarm made on the heap lies in the alarms' own blocks.
class Model_Alarm final
{
public:
    enum Kind { Motion = 0, AlarmInput = 1, VideoLoss = 2 };

    // arrivedMs: when the report came (ms since the epoch), 0 for now.
    Model_Alarm(LUGroupDevice *groupDevice, int channelNo, int kind, int status,
                qint64 arrivedMs = 0);
    Model_Alarm(const Model_Alarm &) = delete;
    Model_Alarm &operator=(const Model_Alarm &) = delete;

    static void *operator new(size_t size);
    static void operator delete(void *alarm, size_t size);
    // Alarms on the heap now.
    static int onHeap();

    QString typeText() const;

    quint64 sequence = 0;
    QString groupName;
    QString deviceName;
    QString channelName;
    QDateTime time;
    QString timeText; // "yyyy-MM-dd hh:mm:ss", shared by the alarms of a second
    int kind = 0;
    QString stateText;
    bool valid = false;
    int state = 0;
    QString capturePath;
    QString recordPath;
    LUGroupChannel *channel = nullptr;
};

// The linkage of one channel: its configurations, the latest capture, the
// record it writes and the popup it shows, each with its timer. The timers
// have no parent; Model_Alarms deletes them with the state, which goes once
// its record, popup and capture have all ended.
struct ALARM_PROCESS_S
{
    int busy = 0;
    QList<LUAlarmConfig *> configs; // owned by the strategy manager
    QString capturePath;
    QString recordPath;
    QTimer *recordTimer = nullptr;
    PlayHandle *recordStream = nullptr;
    // The request value of the record stream, which its notices carry.
    qintptr recordSerial = 0;
    // A record stream lost while the record's time runs is opened again
    // after a pause (active while one is planned); its first pictures
    // start a file that continues the record.
    QTimer *reopenTimer = nullptr;
    ReopenPacing reopenPacing;
    bool recordLost = false;
    // Whether the record stream has handed over a picture.
    bool recordShowed = false;
    // The file of a stream lost before its first picture: nothing is in
    // it, and the stream opened again writes there, so that the alarms
    // listed with it name a record with pictures.
    QString emptyRecordPath;
    QTimer *popupTimer = nullptr;
    Dialog_Base *popupWindow = nullptr;
    bool popupCounted = false; // counted among the open popups
    // The record file, protected from deletion while the player writes it.
    FilesInWriting::Hold recordWriting;
};

// The alarm list: the alarms of this run, newest on top of the table the
// status bar shows, and the linkage actions (record, capture, popup video)
// that an alarm start runs by the channel's alarm strategy.
class Model_Alarms : public QObject
{
    Q_OBJECT
public:
    static constexpr int MaxAlarms = 500;
    static constexpr int MaxPopups = 32;
    static constexpr int ColumnCount = 8;
    static constexpr int CaptureColumn = 6;
    static constexpr int RecordColumn = 7;
    // Item data role of column 0 that carries the row's Model_Alarm.
    static constexpr int AlarmRole = Qt::UserRole + 1;

    explicit Model_Alarms(QObject *parent = nullptr);
    ~Model_Alarms() override;

    // An alarm of a group device's channel (its number in the channel
    // nodes); status 1 starts an alarm, 0 ends it. The row shows arrivedMs
    // (ms since the epoch) when given, else the time now.
    void addAlarm(LUGroupDevice *groupDevice, int channelNo, int kind, int status,
                  qint64 arrivedMs = 0);
    const QList<Model_Alarm *> &alarms() const { return m_alarms; }
    // The status bar's table of the alarms of the shown kinds, newest on top.
    QAbstractItemModel *table() const;

    // The kinds that get a row; the table is rebuilt from the list.
    void setShownAlarmTypes(const QVector<int> &kinds);
    QVector<int> shownAlarmTypes() const { return m_shown; }
    void rebuildTable();
    void clearAll();

    // The window whose screen the popups open on.
    void setMainWindow(QWidget *window);

    // End linkages: every one (the client closes), a device's (deleted,
    // changed, its login refused), a channel node's (it leaves the tree) and
    // a virtual channel's.
    void stopAllAlarmProcesses();
    void stopChannelAlarmProcess(LUGroupChannel *channel);
    void stopDeviceAlarmProcesses(LUDevice *device);
    void stopVirtualChannelAlarmProcesses(qint64 virtualChannelId);

    // Linkage popups open now.
    int popupCount() const { return m_popupCount; }
    const ALARM_PROCESS_S *linkageOf(LUGroupChannel *channel) const
    {
        return m_linkages.value(channel);
    }
    // The picture file of an alarm capture of the channel now: always JPEG.
    static QString alarmCapturePath(LUGroupChannel *channel);

protected:
    // The notices of the record streams.
    void customEvent(QEvent *event) override;

signals:
    void sendAlarmInfoForEmap(Model_Alarm *alarm, LUGroupChannel *channel);
    void clearAllAlarmForEmap();
    void processAlarmCaptureSignal(LUGroupChannel *channel, ALARM_PROCESS_S *state);
    // An alarm whose configuration asks for its sound; the start-up hands
    // it to the one alarm sound player, which the status bar can silence.
    void alarmSoundRequest(int kind);

private slots:
    void stopRecord();
    void onTimeoutPopup();
    void onClosePopupWindow();
    void processAlarmCapture(LUGroupChannel *channel, ALARM_PROCESS_S *state);

private:
    void dropAlarm(Model_Alarm *alarm);
    LUAlarmConfig *linkage(LUGroupChannel *channel, Model_Alarm *alarm, int marker);
    void startAlarmRecord(LUGroupChannel *channel, LUAlarmConfig *config, ALARM_PROCESS_S *state,
                          Model_Alarm *alarm);
    void showAlarmPopup(LUGroupChannel *channel, LUAlarmConfig *config, ALARM_PROCESS_S *state,
                        Model_Alarm *alarm);
    void playAlarmSound(const LUAlarmConfig *config, const Model_Alarm *alarm);
    PlayHandle *startRecordPreview(LUGroupChannel *channel, qintptr serial);
    bool openRecordStream(LUGroupChannel *channel, ALARM_PROCESS_S *state);
    void recordStreamShowing(LUGroupChannel *channel, ALARM_PROCESS_S *state);
    void recordStreamEnded(LUGroupChannel *channel, ALARM_PROCESS_S *state, int code);
    // Finishes the record's file with what it holds and stops its stream.
    void closeRecordStream(LUGroupChannel *channel, ALARM_PROCESS_S *state);
    void reopenRecordStream(LUGroupChannel *channel);
    // A stream runs for the record, or one is to be opened again.
    static bool recordRuns(const ALARM_PROCESS_S *state);
    // Starts the record in the file given, or in a new one named for now.
    QString startRecordFile(LUGroupChannel *channel, PlayHandle *stream,
                            const QString &path = QString());
    void stopRecordFile(LUGroupChannel *channel, PlayHandle *stream);
    // A picture done: the alarms that wait for it name it, or none when it
    // failed.
    void captureFinished(LUGroupChannel *channel, ALARM_PROCESS_S *state, const QString &path,
                         bool taken);
    void showCapture(Model_Alarm *alarm);
    void endRecord(LUGroupChannel *channel, ALARM_PROCESS_S *state);
    // Takes the popup from the state, counts it closed and closes it, or
    // deletes it now.
    void releasePopup(ALARM_PROCESS_S *state, bool now = false);
    void popupDestroyed(QObject *window);
    // Activates the window once the alarms waiting in the event queue are
    // handled: of a burst, only the last one's popup is activated, as each
    // activation visits every window of the application.
    void activateLater(QWidget *window);
    void endLinkage(LUGroupChannel *channel, ALARM_PROCESS_S *&state);
    // The channel's linkage goes once nothing of it runs any more.
    void releaseIfIdle(LUGroupChannel *channel);
    // After the last record stream and popup of the linkages has ended.
    void giveBackMemoryWhenIdle();
    void copyListedPathsTogether();
    template <typename Pred> void stopLinkagesWhere(Pred pred);
    QRect popupScreen() const;

    bool linkagesIdle() const;
    // After the last end, then once the streams' threads have waited for
    // a next stream and ended, then for threads that end late.
    static constexpr int GiveBackAfterMs[] = {200, 1000, 5000};
    QTimer *m_giveBackTimer = nullptr;
    int m_giveBackPass = 0;
    qintptr m_lastRecordSerial = 0;
    int m_popupCount = 0;
    AlarmPopupPlacement m_placement;
    QPointer<QWidget> m_mainWindow;
    QPointer<QWidget> m_popupToActivate;
    bool m_activationQueued = false;
    QList<Model_Alarm *> m_alarms; // oldest first
    AlarmTable *m_table = nullptr;
    QVector<int> m_shown{Model_Alarm::Motion, Model_Alarm::AlarmInput, Model_Alarm::VideoLoss};
    QHash<LUGroupChannel *, ALARM_PROCESS_S *> m_linkages;
    // The listed alarm of a number, or none: it left the list.
    Model_Alarm *listedAlarm(quint64 sequence) const;

    // Pictures being taken, by path: the numbers of the alarms that will
    // name them.
    QHash<QString, QList<quint64>> m_captureWaiting;
    // Takes the pictures and re-encodes them; waited for before the model
    // goes, so no result reaches a model that is gone.
    QThreadPool m_capturePool;
};

namespace Service {
inline Model_Alarms *getAlarmsModel()
{
    return ServiceSlot<Model_Alarms>::instance;
}
} // namespace Service
