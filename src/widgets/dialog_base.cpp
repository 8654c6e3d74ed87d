/*
 * Hosts a content widget under its own title bar in a frameless window of fixed size. Requests to
 * close come from the title bar, the content or a hosted file chooser, and each path emits
 * sendCloseReq before done() ends the dialog with a result. A process-wide hook can stand in for
 * the modal loop in exec().
 */
#include "dialog_base.h"

#include "dialog_titlebar.h"
#include "sharedicon.h"

#include "core/appglobals.h"

#include <QCloseEvent>
#include <QFileDialog>
#include <QHeaderView>
#include <QIcon>
#include <QLocale>
#include <QTreeView>
#include <QVBoxLayout>

namespace {

Dialog_Base::ExecHook &execHook()
{
    static Dialog_Base::ExecHook hook;
    return hook;
}

constexpr Qt::WindowFlags kFramelessTool =
    Qt::Tool | Qt::X11BypassWindowManagerHint | Qt::FramelessWindowHint;

// At the chooser's fixed width the detail columns would share the space
// evenly and cut the date short: size, type and date get the width of
// their usual texts and the name takes the rest.
void fitDetailColumns(QFileDialog *chooser)
{
    // The view is found by its object name inside the chooser; when there is none, the columns
    // keep their widths.
    auto *details = chooser->findChild<QTreeView *>(QStringLiteral("treeView"));
    if (!details)
        return;
    const QFontMetrics metrics = details->fontMetrics();
    // The sample has a two-digit day, month and hour, so numeric formats are measured at full
    // length.
    const QString longestDate = QLocale::system().toString(
        QDateTime(QDate(2000, 12, 28), QTime(23, 59, 59)), QLocale::ShortFormat);
    QHeaderView *header = details->header();
    // With this left on, the date column would stretch and ignore the width set for it below.
    header->setStretchLastSection(false);
    header->setSectionResizeMode(0, QHeaderView::Stretch);
    header->resizeSection(1, metrics.horizontalAdvance(QStringLiteral("999.9 MB")) + 16);
    header->resizeSection(2, metrics.horizontalAdvance(QStringLiteral("Folder")) + 24);
    header->resizeSection(3, metrics.horizontalAdvance(longestDate) + 24);
}

} // namespace

Dialog_Base::Dialog_Base(QWidget *content, const QString &title, QWidget *parent)
    : QDialog(parent), m_titleBar(new Dialog_TitleBar), m_hostedWidget(content)
{
    m_titleBar->setParent(this);
    // Reparenting makes the dialog the owner, so the content is destroyed with it.
    if (content)
        content->setParent(this);

    if (objectName().isEmpty())
        setObjectName(QStringLiteral("Dialog_Base"));
    resize(400, 300);
    m_mainLayout = new QVBoxLayout(this);
    m_mainLayout->setObjectName(QStringLiteral("m_pMainLayout"));
    // The layout holds the dialog at its size hint, so the window follows content resized later,
    // such as the chooser below.
    m_mainLayout->setSizeConstraint(QLayout::SetFixedSize);
    m_verticalLayout = new QVBoxLayout;
    m_verticalLayout->setObjectName(QStringLiteral("verticalLayout"));
    m_verticalLayout->setSizeConstraint(QLayout::SetMinimumSize);
    m_mainLayout->addLayout(m_verticalLayout);
    setWindowTitle(tr("Dialog"));

    connect(m_titleBar, &Dialog_TitleBar::closeRequest, this,
            qOverload<>(&Dialog_Base::closeDialog));
    connect(m_titleBar, &Dialog_TitleBar::moveWindowRequest, this, &Dialog_Base::MoveWindow);

    m_mainLayout->insertWidget(0, m_titleBar);
    if (content)
        m_verticalLayout->addWidget(content);
    m_verticalLayout->setSpacing(0);
    m_verticalLayout->setContentsMargins(0, 0, 0, 0);
    m_mainLayout->setSpacing(0);
    // The 1-pixel margin leaves room for the frame the style sheet draws.
    m_mainLayout->setContentsMargins(1, 1, 1, 1);
    if (content)
        setFixedSize(content->width(), m_titleBar->height() + content->height());
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);

    setWindowFlags(kFramelessTool);
    setObjectName(QStringLiteral("dialog_base"));
    setWindowIcon(sharedIcon(appWindowIconPath()));

    m_titleBar->setTitle(title);
    setWindowTitle(title);

    if (auto *dialogContent = qobject_cast<Widget_DialogBase *>(content))
        connect(dialogContent, &Widget_DialogBase::doneRequest, this, &Dialog_Base::doneResponse);

    if (auto *chooser = qobject_cast<QFileDialog *>(content)) {
        chooser->setFixedSize(590, 365);
        chooser->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
        fitDetailColumns(chooser);
        // The chooser's own OK yields 1 and its Cancel 0.
        connect(chooser, &QDialog::finished, this, qOverload<int>(&Dialog_Base::closeDialog));
    }

    setWindowFlags(kFramelessTool | Qt::WindowStaysOnTopHint);
    closeLocked = false;
}

Dialog_Base::~Dialog_Base() = default;

void Dialog_Base::setExecHook(ExecHook hook)
{
    execHook() = std::move(hook);
}

bool Dialog_Base::hasExecHook()
{
    return bool(execHook());
}

int Dialog_Base::exec()
{
    if (!execHook())
        return QDialog::exec();
    // A hook that reads result() before anything has closed the dialog sees a cancel. The value
    // returned to the caller is the hook's own, not result().
    setResult(RESULT_CANCEL);
    show();
    const int result = execHook()(this);
    hide();
    return result;
}

void Dialog_Base::setCloseButtonVisible(bool visible)
{
    m_titleBar->setCloseButtonVisible(visible);
}

void Dialog_Base::setDialogWindowFlags(bool stayOnTop)
{
    // Qt hides a visible window when its flags change, so a dialog already on screen needs show()
    // again afterwards.
    setWindowFlags(stayOnTop ? kFramelessTool | Qt::WindowStaysOnTopHint : kFramelessTool);
}

void Dialog_Base::closeDialog()
{
    closeDialog(RESULT_CANCEL);
}

void Dialog_Base::closeDialog(int result)
{
    // Directly connected listeners run before done() hides the dialog and sets its result.
    emit sendCloseReq();
    done(result);
}

void Dialog_Base::MoveWindow(const QPoint &delta)
{
    move(pos() + delta);
}

void Dialog_Base::doneResponse(ResultType result, QObject *resultObject)
{
    // Stored before the signal so that listeners can already read it; any other result leaves the
    // earlier object in place.
    if (result == RESULT_ACCEPTED)
        m_resultObject = resultObject;
    emit sendCloseReq();
    done(result);
}

void Dialog_Base::reject()
{
    // The lock is checked here and in closeEvent(); closeDialog() and doneResponse() finish the
    // dialog whatever its state.
    if (closeLocked)
        return;
    closeDialog(RESULT_CANCEL);
}

void Dialog_Base::closeEvent(QCloseEvent *event)
{
    if (closeLocked) {
        event->ignore();
        return;
    }
    // For a visible dialog the base class calls reject(), so closing the window also ends in
    // closeDialog() with a cancel.
    QDialog::closeEvent(event);
}
