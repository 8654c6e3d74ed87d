#pragma once

#include "playback/downloadrange.h"
#include "playback/rulerrecordentry.h"

#include "core/filesinwriting.h"
#include "device/devicerequests.h"
#include "widgets/widget_dialogbase.h"

#include <QDate>
#include <QDateTime>
#include <QList>
#include <QPointer>
#include <QVector>

#include <vector>

class LUGroupChannel;
class QLUFactory;
class LuDateTimeEdit;
class QCheckBox;
class QLabel;
class QProgressBar;
class QPushButton;
class QStackedWidget;
class QTableWidget;
class QTableWidgetItem;
class QTimer;

// Copies records of one channel's day from the device into the client's
// video folder, by ticked files (one device file after another) or by a
// time range (one request of pieces). The statuses are written into the
// playback window's record list, so they outlive the dialog.
//
// A download counts as done only when the device says so (290). One that
// the device reports as failed, or that sends nothing for the stall time
// ("download/stallSeconds", read on LUClock), puts its row back to "not
// chosen" and the run goes on; the run's end tells how many failed. The
// device library writes under a temporary name and renames only complete
// files, so a failure, Stop or Cancel leaves no file under a record's name.
class Widget_Playback_FileDownload : public Widget_DialogBase
{
    Q_OBJECT
public:
    static constexpr int PollIntervalMs = 500;
    static constexpr int DefaultStallSeconds = 30;
    // Bytes of the device information read here.
    static constexpr int InfoDownloadPieces = 284;

    enum Mode : quint8 { ByFiles = 0, ByTime = 1 };

    // records: the window's list of the day, owned by its time ruler; it
    // stays alive and in order while the dialog exists. Null: no records.
    Widget_Playback_FileDownload(LUGroupChannel *channel, const QDate &playDay,
                                 RulerRecordList *records, QWidget *parent = nullptr);
    ~Widget_Playback_FileDownload() override;

    // A run started from the dialog is in progress.
    bool isBusy() const { return m_busy; }
    Mode mode() const { return Mode(m_mode); }
    bool byTimeOffered() const;
    int failedCount() const { return m_failedCount; }

public slots:
    void slot();   // by files
    void slot_1(); // by date and time
    void changeTest(QTableWidgetItem *item);
    void selectionChanged();
    void checkAllstate();
    void download();
    void stopdownload();
    void cancel();
    void durationstatus1();
    void durationstatus2();
    void durationstatus3();
    void durationstatus4();
    void GetFileNumAndSize(const QDateTime &end);
    void timeOut();

protected:
    void customEvent(QEvent *event) override;

private:
    struct DurationRow
    {
        QCheckBox *box = nullptr;
        LuDateTimeEdit *start = nullptr;
        LuDateTimeEdit *end = nullptr;
        QProgressBar *bar = nullptr;
        QLabel *count = nullptr;
    };

    void buildForm();
    QWidget *buildFilePage();
    QWidget *buildTimePage();
    void loadRecords();
    void addFileRow(int row, const RulerRecordEntry &entry);
    void applyLanguageTexts();
    void setBusy(bool on);
    void setRowStatus(int row, int status);
    void showStatusText(QTableWidgetItem *cell);
    void updateSelectedSize();
    void showFreeSpace();
    // The video folder takes files and the device is online; otherwise a
    // toast says which is missing.
    bool readyToStart();
    void enableDurationRow(int row);
    QLUFactory *session() const;
    bool deviceReachable() const;

    // By files.
    void startFileDownload(int row);
    void finishFile(bool ok);
    void endFileRun();
    // By time.
    bool checkTimeRange(const QDateTime &begin, const QDateTime &end);
    bool markRecordsInRange(const QDateTime &begin, const QDateTime &end);
    void downloadByTime();
    bool startRequestDownload();
    void finishRequest(bool ok);

    void onProgress(int value, int piece);
    void onFailure();
    void closeHandle();
    void endRun();

    bool m_busy = false;
    quint8 m_mode = ByFiles;
    int m_currentRow = -1;
    QCheckBox *m_checkAllBox = nullptr;
    QTimer *m_pollTimer = nullptr;
    RulerRecordList *m_records = nullptr;
    std::vector<DODivRecordItem> m_requestItems;
    std::vector<DODivDownloadFile> m_requestFiles;
    QList<int> m_requestRows;
    bool m_downloading = false;
    bool m_started = false;
    QPointer<LUGroupChannel> m_channel;
    TransferHandle m_handle = nullptr;
    FilesInWriting::Hold m_writing;
    // Reports carry the number of the download they belong to; a report of
    // a download already stopped must not touch the rows of the next one.
    qintptr m_token = 0;
    QDate m_playDay;
    QByteArray m_devInfo;
    int m_totalCount = 0;
    int m_doneCount = 0;
    int m_failedCount = 0;
    QDateTime m_lastProgress;
    bool m_inRowUpdate = false;

    QPushButton *m_filesButton = nullptr;
    QPushButton *m_dateButton = nullptr;
    QStackedWidget *m_stack = nullptr;
    QTableWidget *m_table = nullptr;
    DurationRow m_rows[4];
    QLabel *m_sizeCaption = nullptr;
    QLabel *m_sizeLabel = nullptr;
    QLabel *m_spaceCaption = nullptr;
    QLabel *m_spaceLabel = nullptr;
    QLabel *m_startCaption = nullptr;
    QLabel *m_endCaption = nullptr;
    QPushButton *m_downloadButton = nullptr;
    QPushButton *m_stopButton = nullptr;
    QPushButton *m_cancelButton = nullptr;
};
