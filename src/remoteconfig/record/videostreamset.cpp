/*
 * Hosts three stream pages in one stack and passes reading and saving to the page shown. The
 * constructor makes the buttons and the stack, initPage lays the buttons out and fetches the pages
 * through the window, and showInner switches between them. Pages are recognised by the pointers in
 * m_inner, not by stack index, because a page the window does not supply shifts the indices of
 * those after it.
 */
#include "videostreamset.h"

#include "remoteconfig/framework/remotesetwidget.h"

#include "core/languagetable.h"
#include "device/ludevice.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace {

struct Inner
{
    int index;         // the window's page
    const char *klass; // the class the window makes for it
    int infoText;
    const char *button;
};

constexpr Inner Inners[3] = {
    {5, "MainStreamPage", 253, "MainStream"},
    {8, "SubStreamPage", 703, "SubStream"},
    {9, "MobileStreamPage", 315, "MobileStream"},
};

} // namespace

// With a parent that is not a RemoteSetWidget the cast gives null; then no inner page is made, the
// buttons change nothing, and getParam and setParam return -1.
VideoStreamSet::VideoStreamSet(QWidget *parent)
    : ParamDlg(parent), m_window(qobject_cast<RemoteSetWidget *>(parent))
{
    setObjectName(QStringLiteral("pageWidget"));
    infoLabel()->setText(languageText(253));
    auto *frame = new QFrame(this);
    frame->setGeometry(0, 50, 900, 600);
    frame->setFrameShape(QFrame::StyledPanel);
    frame->setFrameShadow(QFrame::Raised);
    m_stack = new QStackedWidget(frame);
    m_stack->setObjectName(QStringLiteral("stackedWidget"));
    m_stack->setGeometry(0, 50, 700, 600);
    m_stack->setStyleSheet(QString());
    for (int i = 0; i < 3; ++i) {
        auto *button = new QPushButton(QLatin1String(Inners[i].button), this);
        button->setObjectName(QLatin1String(Inners[i].button));
        button->setFixedSize(90, 25);
        m_buttons[size_t(i)] = button;
    }
    connect(m_buttons[0], &QPushButton::clicked, this, &VideoStreamSet::ShowMainStreamPage);
    connect(m_buttons[1], &QPushButton::clicked, this, &VideoStreamSet::ShowSubStreamPage);
    connect(m_buttons[2], &QPushButton::clicked, this, &VideoStreamSet::ShowMobileStreamPage);
    // The window may show an inner page by its own button: the label follows.
    connect(m_stack, &QStackedWidget::currentChanged, this, &VideoStreamSet::followStack);
}

QPushButton *VideoStreamSet::button(int position) const
{
    return position >= 0 && position < 3 ? m_buttons[size_t(position)] : nullptr;
}

ParamDlg *VideoStreamSet::innerPage(int position) const
{
    return position >= 0 && position < 3 ? m_inner[size_t(position)] : nullptr;
}

void VideoStreamSet::initPage()
{
    auto *buttons = new QHBoxLayout;
    buttons->setContentsMargins(0, 0, 0, 0);
    buttons->setSpacing(10);
    buttons->addSpacing(150);
    for (int i = 0; i < 3; ++i) {
        if (i)
            buttons->addSpacing(10);
        buttons->addWidget(m_buttons[size_t(i)]);
    }
    buttons->addStretch();
    auto *layout = infoColumn(10);
    layout->addLayout(buttons);
    layout->addSpacing(10);
    layout->addStretch();
    // Must come before the first page is selected: until then the stack is empty.
    createStreamPages();
    if (m_stack->count())
        m_stack->setCurrentIndex(0);
}

void VideoStreamSet::createStreamPages()
{
    if (!m_window)
        return;
    for (int i = 0; i < 3; ++i) {
        ParamDlg *page =
            m_window->hostedPage(Inners[i].index, QLatin1String(Inners[i].klass));
        // Stored before insertWidget, because the first widget put into an empty stack becomes
        // current and emits currentChanged, and followStack looks the page up in m_inner.
        m_inner[size_t(i)] = page;
        // A page the window made earlier by its own button moves here too,
        // so each of the three buttons shows its page.
        if (page)
            m_stack->insertWidget(i, page);
    }
}

// The position indexes Inners without a check, so it must be 0 to 2; the three slots pass just
// these.
void VideoStreamSet::showInner(int position)
{
    if (!m_window)
        return;
    ParamDlg *page = innerPage(position);
    if (page)
        m_stack->setCurrentWidget(page);
    m_window->showPage(Inners[position].index);
    // Set here as well as in followStack, since the stack emits nothing when the page is already
    // current or was never made.
    infoLabel()->setText(languageText(Inners[position].infoText));
}

void VideoStreamSet::followStack(int position)
{
    // The position is a stack index, which can differ from the index in Inners: without the first
    // page, the second sits at 0 and still gets text 703. An emptied stack reports -1, for which
    // widget() returns null and the label stays.
    QWidget *shown = m_stack->widget(position);
    for (int i = 0; i < 3; ++i) {
        if (shown && shown == m_inner[size_t(i)])
            infoLabel()->setText(languageText(Inners[i].infoText));
    }
}

// Returns the shown page's own result, -1 without a window, or 1 when no inner page is shown.
// Pages behind the shown one are not read.
int VideoStreamSet::getParam()
{
    if (!m_window)
        return -1;
    QWidget *shown = m_stack->currentWidget();
    for (ParamDlg *page : m_inner) {
        if (page && page == shown)
            return page->getParam();
    }
    return 1;
}

// Saves just the shown page, with the same return values as getParam; edits on the other two are
// not sent from here.
int VideoStreamSet::setParam()
{
    if (!m_window)
        return -1;
    QWidget *shown = m_stack->currentWidget();
    for (ParamDlg *page : m_inner) {
        if (page && page == shown)
            return page->setParam();
    }
    return 1;
}
