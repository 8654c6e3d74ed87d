/*
 * Copies a list of files, or converts a single one, behind a progress bar with a cancel button.
 * Copying runs in a FileCopyWorker on its own thread: addCopyFile queues one file, copyFinished
 * comes back to the dialog's thread, and doCopyFinished sends the next file or quits the thread,
 * whose finished signal closes the dialog. Converting runs in the player library, whose callback
 * posts percentages for customEvent to handle. Both ways meet in finish, which emits doneRequest
 * once.
 */
#include "progressdialog.h"

#include "core/languagetable.h"
#include "core/userprompt.h"
#include "device/devicefacade.h"
#include "localrecord/filesearch.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QThread>
#include <QVBoxLayout>

namespace {
constexpr int PathField = 260;

// Runs on the player library's thread: posting is all it may do.
int converStatusCallback(int percent, void *receiver)
{
    // postEvent may be called from any thread and takes ownership of the event.
    if (receiver)
        QCoreApplication::postEvent(static_cast<QObject *>(receiver),
                                    new LUConverStatusEvent(percent));
    return 0;
}
} // namespace

void FileCopyWorker::doCopy(const QString &source, const QString &destination)
{
    // QFile::copy does not overwrite, so an existing destination counts as a failure.
    emit copyFinished(QFile::copy(source, destination));
}

ProgressDialog::ProgressDialog(const QStringList &files, const QString &target, QWidget *parent)
    : Widget_DialogBase(parent), m_files(files), m_target(target), m_label(new QLabel),
      m_progress(new QProgressBar), m_cancel(new QPushButton(languageText(1496))),
      m_worker(new FileCopyWorker), m_thread(new QThread(this))
{
    setFixedSize(400, 90);
    m_progress->setObjectName(QStringLiteral("fileCopyProgressBar"));
    m_progress->setFixedHeight(16);
    m_progress->setMaximum(int(m_files.size()));
    m_cancel->setFixedSize(80, 25);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(m_cancel);
    buttons->addStretch();
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(10, 10, 10, 10);
    layout->setSpacing(10);
    layout->addWidget(m_label);
    layout->addWidget(m_progress);
    layout->addLayout(buttons);
    layout->addSpacing(5);

    // Living in m_thread, the worker gets addCopyFile as a queued call, so copying does not block
    // the window.
    m_worker->moveToThread(m_thread);
    connect(m_worker, &FileCopyWorker::copyFinished, this, &ProgressDialog::doCopyFinished);
    connect(this, &ProgressDialog::addCopyFile, m_worker, &FileCopyWorker::doCopy);
    connect(m_thread, &QThread::finished, this, &ProgressDialog::closeDialog);
    connect(m_thread, &QThread::finished, m_worker, &QObject::deleteLater);
    connect(m_cancel, &QPushButton::clicked, this, &ProgressDialog::doCancelButtonClicked);
}

ProgressDialog::~ProgressDialog()
{
    // The library was given this dialog as receiver, so the conversion is stopped while the dialog
    // still exists.
    if (m_conversion)
        stopConversion();
    if (m_threadStarted) {
        // Its finished() deletes the worker.
        m_thread->quit();
        // quit() takes effect only after a running doCopy returns, and a QThread must not be
        // destroyed while it runs.
        m_thread->wait();
    } else {
        // The thread never ran: nothing else deletes the worker.
        delete m_worker;
    }
}

bool ProgressDialog::isConversion(const QStringList &files, const QString &target)
{
    if (files.size() != 1)
        return false;
    const QString &source = files.first();
    const bool convertible = source.contains(QLatin1String(".rf")) ||
                             source.contains(QLatin1String(".avi"));
    // The last three characters decide: .avi to .mp4 is converted, .avi to .avi is copied.
    return convertible && source.right(3) != target.right(3);
}

void ProgressDialog::start()
{
    if (isConversion(m_files, m_target)) {
        m_conversion = startConversion();
        // The library refused: nothing would ever end the dialog.
        if (!m_conversion) {
            UserPrompt::tell(languageText(92001));
            finish();
        }
        return;
    }
    // Tells the destructor which way the worker has to be deleted.
    m_threadStarted = true;
    m_thread->start(QThread::InheritPriority);
    m_progress->setValue(0);
    // For one file m_target is the full path of the new file; for several it is a folder in which
    // each keeps its name. The list must not be empty, as copyCurrentFile reads the entry at
    // m_current.
    if (m_files.size() == 1) {
        m_label->setText(languageText(428) + QFileInfo(m_target).fileName());
        emit addCopyFile(m_files.first(), m_target);
    } else {
        copyCurrentFile();
    }
}

PlayerInstance ProgressDialog::startConversion()
{
    // Percent instead of the file count set in the constructor.
    m_progress->setRange(0, 100);
    m_progress->setValue(0);
    char source[PathField];
    char target[PathField];
    copyStringToBuffer(source, m_files.first(), PathField);
    copyStringToBuffer(target, m_target, PathField);
    return DevConvertFileStart(source, target, this, &converStatusCallback);
}

void ProgressDialog::customEvent(QEvent *event)
{
    if (event->type() != LUConverStatusEvent::EventType)
        return Widget_DialogBase::customEvent(event);
    const int percent = static_cast<LUConverStatusEvent *>(event)->percent();
    // Percentages posted before a stop can still arrive after it.
    if (!m_conversion)
        return;
    if (percent < 0) {
        // The library removed its partial target already.
        DevConvertFileStop(m_conversion);
        m_conversion = 0;
        UserPrompt::tell(languageText(92001));
        finish();
        return;
    }
    m_progress->setValue(percent);
    if (percent == 100) {
        DevConvertFileStop(m_conversion);
        // Cleared so that neither a cancel nor the destructor stops the same conversion again.
        m_conversion = 0;
        finish();
    }
}

void ProgressDialog::stopConversion()
{
    if (!m_conversion)
        return;
    DevConvertFileStop(m_conversion);
    m_conversion = 0;
    // A stopped conversion leaves what it wrote so far; that is no video.
    QFile::remove(m_target);
    finish();
}

void ProgressDialog::copyCurrentFile()
{
    const QString file = m_files.at(m_current);
    const QString name = QFileInfo(file).fileName();
    const QString destination = QDir(m_target).filePath(name);
    m_label->setText(languageText(429).arg(m_current + 1).arg(m_files.size()) + name);
    emit addCopyFile(file, destination);
}

void ProgressDialog::doCopyFinished(bool copied)
{
    if (!copied)
        ++m_failed;
    ++m_current;
    // Cancel is looked at only between files: the one being copied is completed first.
    if (!m_cancelled && m_current < m_files.size()) {
        m_progress->setValue(m_current);
        copyCurrentFile();
        return;
    }
    if (m_failed > 0)
        UserPrompt::tell(languageText(92000).arg(m_failed).arg(m_files.size()));
    // No copy is pending here, as the next file is sent only after the one before has reported.
    m_thread->quit();
}

void ProgressDialog::doCancelButtonClicked()
{
    m_cancelled = true;
    m_label->setText(languageText(430));
    m_cancel->setEnabled(false);
    if (m_conversion)
        stopConversion();
}

void ProgressDialog::closeDialog()
{
    finish();
}

void ProgressDialog::finish()
{
    if (m_finished)
        return;
    m_finished = true;
    // Every ending, a complete copy too, reports RESULT_CANCEL, so the result does not tell
    // success from failure.
    emit doneRequest(RESULT_CANCEL, nullptr);
}
