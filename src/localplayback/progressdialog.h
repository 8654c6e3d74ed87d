#pragma once

#include "device/devicerequests.h"
#include "widgets/widget_dialogbase.h"

#include <QEvent>
#include <QObject>
#include <QStringList>

class QLabel;
class QProgressBar;
class QPushButton;
class QThread;

// Copies one file to the second path on the worker's thread. The platform
// copy writes a temporary file and renames it, so a failed copy leaves no
// partial target, and it never overwrites an existing file.
class FileCopyWorker : public QObject
{
    Q_OBJECT
public slots:
    void doCopy(const QString &source, const QString &destination);

signals:
    void copyFinished(bool copied);
};

// Conversion progress from the player library, in percent; -1 when the
// conversion failed.
class LUConverStatusEvent : public QEvent
{
public:
    static constexpr QEvent::Type EventType = QEvent::Type(1001);
    explicit LUConverStatusEvent(int percent) : QEvent(EventType), m_percent(percent) {}
    int percent() const { return m_percent; }

private:
    int m_percent;
};

// The copy dialog of the file page: copies the chosen files one after the
// other to the target (a file for one source, a folder for several), or
// converts one video whose target asks for another container. It ends
// itself with -1 when the work is done, cancelled or failed; a failed
// conversion, or failed copies, are told once.
class ProgressDialog : public Widget_DialogBase
{
    Q_OBJECT
public:
    ProgressDialog(const QStringList &files, const QString &target, QWidget *parent = nullptr);
    ~ProgressDialog() override;

    // True when the files are converted rather than copied.
    static bool isConversion(const QStringList &files, const QString &target);
    void start();

    QLabel *label() const { return m_label; }
    QProgressBar *progressBar() const { return m_progress; }
    QPushButton *cancelButton() const { return m_cancel; }
    bool isFinished() const { return m_finished; }

signals:
    void addCopyFile(const QString &source, const QString &destination);

public slots:
    void doCopyFinished(bool copied);
    void doCancelButtonClicked();
    void closeDialog();
    void stopConversion();

protected:
    void customEvent(QEvent *event) override;

private:
    PlayerInstance startConversion();
    void copyCurrentFile();
    void finish();

    QStringList m_files;
    QString m_target;
    int m_current = 0;
    int m_failed = 0;
    bool m_cancelled = false;
    bool m_finished = false;
    bool m_threadStarted = false;
    PlayerInstance m_conversion = 0;
    QLabel *m_label = nullptr;
    QProgressBar *m_progress = nullptr;
    QPushButton *m_cancel = nullptr;
    FileCopyWorker *m_worker = nullptr;
    QThread *m_thread = nullptr;
};
