/*
 * Runs the remote configuration window: a menu of page buttons on the left, a stack of parameter
 * pages on the right and a row of refresh and save buttons below. buildMenu must come first, as it
 * fills m_context and the buttons that the other methods use. Pages are created when first opened,
 * by openPage or by hostedPage for a page inside another, and showPage reads their values from the
 * device. Edits come back as events that enable the save buttons, and m_editState records which
 * pages are modified. Both save paths write at once but report the outcome from a timer.
 */
#include "remotesetwidget.h"

#include "listtreewidget.h"
#include "logquerypage.h"
#include "paramdlg.h"
#include "passwordform.h"
#include "windowstatus.h"

#include "core/editionflags.h"
#include "core/languagetable.h"
#include "core/settings.h"
#include "device/paramwrite.h"
#include "widgets/dialog_base.h"
#include "widgets/model_msghelper.h"
#include "widgets/widget_confirmbox.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <iterator>
#include <vector>

using namespace RemoteConfig;

namespace {

// The delay between writing the parameters and showing the confirmed result, shared by Save and
// Save All.
constexpr int SaveConfirmMs = 2000;

QString text(int id)
{
    return languageText(id);
}

// A fixed-size box holding one child of the same size.
QWidget *boxed(QWidget *child, int width, int height, QWidget *parent)
{
    auto *box = new QWidget(parent);
    box->setFixedSize(width, height);
    child->setParent(box);
    child->setFixedSize(width, height);
    return box;
}

// The pages with a live preview, in the order the window walks them.
constexpr int PreviewOrder[] = {2, 35, 44, 15, 30, 55, 56, 57, 32, 0};

// The pages the window treats apart, found by their rows' roles.
int passwordPage()
{
    // The row is looked up on the first call only; later calls reuse the index.
    static const int index = RemoteConfig::pageWith(RemoteConfig::PageRow::PasswordForm);
    return index;
}

int logPage()
{
    static const int index = RemoteConfig::pageWith(RemoteConfig::PageRow::LogFolder);
    return index;
}

} // namespace

RemoteSetWidget::RemoteSetWidget(QWidget *parent) : Widget_DialogBase(parent)
{
    // tellWindowOfReply finds the window by this exact name, so changing it here alone would stop
    // the answers of remote commands from being shown.
    setObjectName(QStringLiteral("remotesetWidget"));
    setFixedSize(866, 630);
    // With both arrays true, the first opening of a page creates it and then queries it.
    m_needsQuery.fill(true);
    m_notCreated.fill(true);

    m_list = new ListTreeWidget(this);
    m_list->setFixedWidth(152);
    m_list->setButtonsObjectName(QStringLiteral("remoteConfigurateListWidget"));
    QFont font;
    font.setPointSize(13);
    m_list->setButtonsFont(font);
    m_list->setButtonsIconSize(QSize(25, 25));

    m_listArea = new QScrollArea(this);
    m_listArea->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_stack = new QStackedWidget(this);
    m_stack->setFixedWidth(708);

    // Called after m_listArea and m_stack exist, because it puts both into the window's layout.
    buildBottomRow();

    m_saveTimer.setSingleShot(true);
    m_saveAllTimer.setSingleShot(true);
    connect(&m_saveTimer, &QTimer::timeout, this, &RemoteSetWidget::saveTimeGet);
    connect(&m_saveAllTimer, &QTimer::timeout, this, &RemoteSetWidget::saveAllTimeGet);
}

RemoteSetWidget::~RemoteSetWidget()
{
    // The pages go first, while the edit state they may touch still lives.
    // A hosted page goes with its host, so each is deleted only while alive.
    std::vector<QPointer<ParamDlg>> pages(m_pages.begin(), m_pages.end());
    // Cleared before the deletions, so that page() returns null for each index if a page's
    // destructor leads back into this window. The QPointer copies turn null when a host takes its
    // hosted page with it, and deleting null does nothing.
    m_pages.fill(nullptr);
    for (const QPointer<ParamDlg> &page : pages)
        delete page.data();
}

// Each button is made without a parent and handed to its box, which then owns it. The boxes are
// what showPage shows and hides, while enabling works on the buttons themselves, so the two states
// stay independent.
void RemoteSetWidget::buildBottomRow()
{
    const bool narrow = Service::getSettings()->editionFlag(EditionFlag::NarrowWindowButtons);
    const int w = narrow ? 90 : 120;
    auto *bottom = new QWidget(this);
    m_status = new QLabel(bottom);
    m_status->setObjectName(QStringLiteral("statusLabel"));
    QWidget *statusBox = boxed(m_status, 300, 23, bottom);
    m_default = new QPushButton(text(871));
    m_defaultBox = boxed(m_default, 90, 23, bottom);
    m_defaultBox->hide();
    m_refresh = new QPushButton(text(612));
    m_refreshBox = boxed(m_refresh, w, 23, bottom);
    m_save = new QPushButton(text(613));
    // Both save buttons start disabled, since nothing can be modified before a page has been
    // opened.
    m_save->setEnabled(false);
    m_saveBox = boxed(m_save, w, 23, bottom);
    m_saveAll = new QPushButton(text(614));
    m_saveAll->setEnabled(false);
    m_saveAllBox = boxed(m_saveAll, w, 23, bottom);
    for (QPushButton *b : {m_default, m_refresh, m_save, m_saveAll})
        b->setObjectName(QStringLiteral("pushbutton"));

    auto *row = new QHBoxLayout(bottom);
    row->setContentsMargins(0, 0, 0, 0);
    row->addSpacing(10);
    row->addWidget(statusBox);
    row->addStretch();
    row->addWidget(m_defaultBox);
    row->addWidget(m_refreshBox);
    row->addWidget(m_saveAllBox);
    row->addWidget(m_saveBox);

    auto *right = new QVBoxLayout;
    right->setContentsMargins(0, 0, 0, 0);
    right->addWidget(m_stack);
    right->addSpacing(1);
    right->addWidget(bottom);
    auto *main = new QHBoxLayout(this);
    main->setContentsMargins(2, 2, 2, 2);
    main->addWidget(m_listArea);
    main->addLayout(right);
    main->addSpacing(2);

    connect(m_refresh, &QPushButton::clicked, this, &RemoteSetWidget::brush);
    connect(m_save, &QPushButton::clicked, this, &RemoteSetWidget::paramSetSlot);
    connect(m_saveAll, &QPushButton::clicked, this, &RemoteSetWidget::allParamSetSlot);
    connect(m_default, &QPushButton::clicked, this, &RemoteSetWidget::defaultParameter);
}

// A page needs both: the device context must show it, and a class must be registered under its
// name. Otherwise its button would lead to a page that cannot be created.
bool RemoteSetWidget::buttonAvailable(int index) const
{
    return pageShown(index, m_context) && PageClasses::has(pageClassName(index, m_context));
}

// Call this once, after m_info is filled: each call makes a new set of buttons and connections.
// The context comes first because the choice of category and the visibility of each page are
// worked out from it.
void RemoteSetWidget::buildMenu()
{
    m_context.block = m_info.block;
    m_context.ownPageSet = Service::getSettings()->editionFlag(EditionFlag::OwnPageSet);
    m_context.zeroChannelPage = Service::getSettings()->editionFlag(EditionFlag::ZeroChannelPage);
    if (m_device) {
        m_context.sdCardPage = m_device->sdCardPage;
        m_context.chineseUi = m_device->chineseUi;
        m_context.autoUpgrade = m_device->ftpUpgrade;
    }
    m_list->setContainersObjectName(QStringLiteral("remoteConfigurateListWidget"));
    // All buttons exist before any is placed, since the placement order is not the index order.
    for (int i = 0; i < PageCount; ++i) {
        auto *button = new QPushButton(this);
        button->setFixedSize(148, 30);
        button->hide();
        m_buttons[size_t(i)] = button;
    }
    const auto place = [this](int index) {
        const PageRow &row = pageRow(index);
        const int category = pageCategory(index, m_context);
        const QString caption =
            row.literal ? QString::fromLatin1(row.literal) : languageText(row.textId);
        QPushButton *button = m_buttons[size_t(index)];
        const bool available = buttonAvailable(index);
        addPageButton(button, caption, m_list->container(category),
                      m_list->containerLayout(category), available);
        // Shown or hidden again after placing, because the buttons were created hidden and the
        // layout gives a hidden one no room.
        button->setVisible(available);
    };
    // A sub stream kept among the network pages follows the network page
    // there, not its place among the record pages.
    constexpr int NetworkPage = 6, SubStreamPage = 8, NetworkCategory = 3;
    const bool subStreamMoved = pageCategory(SubStreamPage, m_context) == NetworkCategory;
    for (int index : placementOrder()) {
        // When the sub stream belongs to category 3, page 8 is passed over at its own turn and
        // placed directly after page 6. Without the skip it would be added twice.
        if (index == SubStreamPage && subStreamMoved)
            continue;
        place(index);
        if (index == NetworkPage && subStreamMoved)
            place(SubStreamPage);
    }
    m_list->setCategoryVisible(2, categoryShown(2, m_context));
    m_list->setCategoryVisible(8, categoryShown(8, m_context));
    m_listArea->setObjectName(QStringLiteral("listArea"));
    m_listArea->setWidget(m_list);
    // The list keeps the fixed height that pressListButton and expandCategory give it, and the
    // area scrolls over it. A resizable widget would be stretched to the area instead.
    m_listArea->setWidgetResizable(false);
    for (int c = 0; c < ListTreeWidget::CategoryCount; ++c)
        connect(m_list->categoryButton(c), &QPushButton::clicked, this,
                &RemoteSetWidget::pressListButton);

    // These captions replace the ones set by place(), so this block must follow the placement
    // loop. attachPage copies the button's text into the page title, which means the pages carry
    // the changed names too.
    if (m_context.ownPageSet) {
        const QString kind = m_context.type() != 0 ? QStringLiteral("NVR") : QStringLiteral("DVR");
        m_buttons[0]->setText(QStringLiteral("Settings"));
        m_buttons[6]->setText(QStringLiteral("Main"));
        m_buttons[3]->setText(QStringLiteral("Basic"));
        m_buttons[1]->setText(QStringLiteral("Configure"));
        m_buttons[0]->setToolTip(QStringLiteral(
            "This menu allows you to adjust your on screen display\n and time stamp information "
            "for each camera individually."));
        m_buttons[1]->setToolTip(QStringLiteral(
            "You can use this menu to add or remove cameras and adjust cameras IP settings."));
        m_buttons[4]->setToolTip(QStringLiteral("Use this tool to set the time you want your ") +
                                 kind +
                                 QStringLiteral(" to record.  The default setting is 24 hours per "
                                                "day 7 days per week."));
        m_buttons[2]->setToolTip(
            QStringLiteral("This menu allows you to control the privacy feature of your ") + kind +
            QStringLiteral(". \nYou can use this to block off up to 4 different zones per "
                           "channel.\nOnce  these zones are blocked off anything in these zones "
                           "will not be visible to live view or recording."));
        m_buttons[10]->setToolTip(
            QStringLiteral("You can receive Email alerts in addition to mobile push alerts.\nIf "
                           "you would like to receive email alert fill in the information below\n "
                           "and your ") +
            kind + QStringLiteral(" will email you when an alarm or motion activation occurs."));
        m_buttons[6]->setToolTip(QStringLiteral(
            "This section is for advanced users to configure their network settings.\nWe have "
            "set the default setting to be the best for most users."));
    }
    // The index is captured by value, so each button keeps its own page number after the loop has
    // ended.
    for (int i = 0; i < PageCount; ++i)
        connect(m_buttons[size_t(i)], &QPushButton::clicked, this, [this, i] { openPage(i); });
}

// Adds one button to its category and lets the container grow by the button's height if the page
// is shown: three shown buttons of five add 90 pixels, not 150. That height matters later, as
// pressListButton adds it to the list or takes it away.
void RemoteSetWidget::addPageButton(QPushButton *button, const QString &caption,
                                    QWidget *container, QVBoxLayout *layout, bool shown)
{
    if (!container || !layout)
        return;
    button->setObjectName(QStringLiteral("listButton"));
    button->setFixedSize(148, 30);
    button->setFocusPolicy(Qt::NoFocus);
    button->setCheckable(true);
    button->setIconSize(QSize(30, 30));
    button->setText(caption);
    QFont font;
    font.setPointSize(13);
    button->setFont(font);
    // Categories start closed; pressListButton or expandCategory opens them.
    container->hide();
    layout->addWidget(button);
    // A hidden button takes no room: the gaps of the pages this device
    // lacks or this build has no class for would split the category.
    if (shown)
        container->setFixedSize(button->width(), container->height() + button->height());
    else
        container->setFixedWidth(button->width());
}

// Must run as a slot, because the category is found through sender(). The head button has already
// changed its state when clicked arrives, so isChecked() tells the new state: opening a container
// 120 pixels high makes the list 120 taller, closing it takes the same 120 away.
void RemoteSetWidget::pressListButton()
{
    const int category = m_list->categoryOf(sender());
    QWidget *container = m_list->container(category);
    if (!container)
        return;
    const bool open = m_list->categoryButton(category)->isChecked();
    container->setVisible(open);
    m_list->setFixedHeight(m_list->height() + (open ? container->height() : -container->height()));
}

// Opens a category from code. setChecked emits no clicked signal, so pressListButton does not run,
// and the container and the list height are set here. A category that is already open is left
// alone.
void RemoteSetWidget::expandCategory(int category)
{
    QPushButton *head = m_list->categoryButton(category);
    if (!head || head->isChecked())
        return;
    const QSignalBlocker quiet(head);
    head->setChecked(true);
    QWidget *container = m_list->container(category);
    container->show();
    // The container must be shown before this, since a hidden widget adds nothing to the layout's
    // size hint.
    m_list->setFixedHeight(m_list->sizeHint().height());
}

// Prefers the opening page of the context. If that one is not available, it takes the first page
// in placement order that is available and whose category is shown. Returns the chosen index, or
// -1 when no page qualifies.
int RemoteSetWidget::openFirstPage()
{
    int index = openingPage(m_context);
    if (!buttonAvailable(index)) {
        index = -1;
        for (int candidate : placementOrder()) {
            if (buttonAvailable(candidate) && categoryShown(pageCategory(candidate, m_context),
                                                            m_context)) {
                index = candidate;
                break;
            }
        }
    }
    if (index < 0)
        return -1;
    expandCategory(pageCategory(index, m_context));
    openPage(index);
    return index;
}

void RemoteSetWidget::openPage(int index)
{
    if (index < 0 || index >= PageCount)
        return;
    const PageRow &row = pageRow(index);
    // A negative channelBit means the page needs no capability. The test runs on each opening, not
    // only the first, as the channel states may have changed since.
    if (row.channelBit >= 0 && !channelCapabilityAvailable(index, row.channelBit, row.channelBit2))
        return;
    if (m_notCreated[size_t(index)]) {
        m_editState.paramPageReady = false;
        const PageCreation creation{this, m_context, &m_info};
        ParamDlg *page = PageClasses::create(pageClassName(index, m_context), creation);
        if (!page) {
            // The click has already checked the button, so it is unchecked again when no page
            // could be made; the page shown before stays in place. QSignalBlocker accepts a null
            // pointer, which is why the test for null can follow it.
            const QSignalBlocker quiet(m_buttons[size_t(index)]);
            if (m_buttons[size_t(index)])
                m_buttons[size_t(index)]->setChecked(false);
            return;
        }
        // Stored before attachPage, so that page(index) already finds the page while its initPage
        // runs.
        m_pages[size_t(index)] = page;
        attachPage(page, index);
        m_notCreated[size_t(index)] = false;
    }
    showPage(index);
}

// Gives a new page all it needs from the window and puts it on the stack. The setters come before
// initPage, so that the page can use session, channel count and device info while it builds
// itself, and the connections follow once its widgets are there.
void RemoteSetWidget::attachPage(ParamDlg *page, int index)
{
    page->setParent(this);
    page->setObjectName(QStringLiteral("pageWidget"));
    page->setPageIndex(index);
    // The title comes from the button, not from the page table, so that captions replaced in
    // buildMenu are kept.
    if (const QPushButton *button = m_buttons[size_t(index)])
        page->setTitle(button->text());
    page->setSession(m_info.session);
    page->setChannelCount(m_info.channelCount());
    page->setDeviceInfo(&m_info);
    if (m_context.type() == 3 || m_context.hybrid())
        page->setChannelStates(m_channelStates);
    if (m_context.type() == 4)
        page->setSdCardPageShown(m_context.sdCardPage);
    page->initPage();
    connectOperations(page);
    if (auto *log = dynamic_cast<LogQueryPage *>(page)) {
        connect(log->searchButton(), &QPushButton::clicked, this, &RemoteSetWidget::IPCQueryDevLog);
        connect(log->openFolderButton(), &QPushButton::clicked, this,
                &RemoteSetWidget::DevLogToFile);
    }
    // The stack becomes the page's parent, which makes this window the grandparent, the first
    // place where tellWindowOfReply looks.
    m_stack->addWidget(page);
}

// Creates a page for a host page under a class name the caller chooses, without showing or
// querying it. It shares the slots with openPage, so an index has one page at most: if the page
// exists already, it is returned and className is not used.
ParamDlg *RemoteSetWidget::hostedPage(int index, const QString &className)
{
    if (index < 0 || index >= PageCount)
        return nullptr;
    if (m_notCreated[size_t(index)]) {
        m_editState.paramPageReady = false;
        const PageCreation creation{this, m_context, &m_info};
        ParamDlg *page = PageClasses::create(className, creation);
        if (!page)
            return nullptr;
        m_pages[size_t(index)] = page;
        attachPage(page, index);
        m_notCreated[size_t(index)] = false;
    }
    return m_pages[size_t(index)];
}

// Climbs from the page to m_stack and makes each widget on the way current in the stack that holds
// it. For a page hosted in an inner stack, the inner stack turns to the page first and then
// m_stack turns to the host. A page directly on m_stack takes a single step.
void RemoteSetWidget::bringForward(QWidget *page)
{
    for (QWidget *w = page; w && w != m_stack; w = w->parentWidget()) {
        if (auto *stack = qobject_cast<QStackedWidget *>(w->parentWidget()))
            stack->setCurrentWidget(w);
    }
}

void RemoteSetWidget::IPCQueryDevLog()
{
    setStatus(QStringLiteral("Query Log Info..."));
    if (auto *log = dynamic_cast<LogQueryPage *>(page(logPage())))
        log->OnBtnSearchClicked();
}

void RemoteSetWidget::DevLogToFile()
{
    if (auto *log = dynamic_cast<LogQueryPage *>(page(logPage())))
        log->openLogFolder();
}

// Tells whether a page that depends on a channel capability can be opened. Only type 3 is tested.
// One connected channel must have both bits: if channel 0 has just the first and channel 1 just
// the second, the page is refused. A refusal unchecks the button and shows a message.
bool RemoteSetWidget::channelCapabilityAvailable(int index, int bit, int bit2)
{
    if (m_context.type() != 3)
        return true;
    if (m_channelStates.available()) {
        const ChannelStates &states = m_channelStates;
        // A bit of the channel's capability word, or none asked for.
        const auto capable = [&states](int ch, int b) {
            return b < 0 || states.can(ch, quint32(1) << b);
        };
        const int count = m_info.channelCount();
        // The scan ends at the first channel without a record, even if more channels are counted.
        for (int ch = 0; ch < count && states.hasRecord(ch); ++ch) {
            if (states.connected(ch) && capable(ch, bit) && capable(ch, bit2))
                return true;
        }
    }
    if (QPushButton *button = pageButton(index)) {
        const QSignalBlocker quiet(button);
        button->setChecked(false);
    }
    if (Model_MsgHelper *toast = Service::getMsgHelper())
        toast->showMessage(text(1753) + QLatin1Char(' ') + text(1754));
    return false;
}

// Returns null for an index out of range as well as for a page not created yet, so callers can
// pass m_shown before any page is shown.
ParamDlg *RemoteSetWidget::page(int index) const
{
    return index >= 0 && index < PageCount ? m_pages[size_t(index)] : nullptr;
}

QPushButton *RemoteSetWidget::pageButton(int index) const
{
    return index >= 0 && index < PageCount ? m_buttons[size_t(index)] : nullptr;
}

bool RemoteSetWidget::pageNeedsQuery(int index) const
{
    return index >= 0 && index < PageCount && m_needsQuery[size_t(index)];
}

void RemoteSetWidget::setStatus(const QString &statusText)
{
    m_status->setText(statusText);
}

void RemoteSetWidget::setSaveButtons(bool save, bool saveAll)
{
    m_save->setEnabled(save);
    m_saveAll->setEnabled(saveAll);
}

// Brings a created page to the front, queries it if its values are still needed, reports the
// result and moves the live preview to it. Does nothing for a page that does not exist; it never
// creates one.
void RemoteSetWidget::showPage(int index)
{
    ParamDlg *shown = page(index);
    if (!shown)
        return;
    for (int i = 0; i < PageCount; ++i) {
        if (QPushButton *b = m_buttons[size_t(i)]) {
            // The buttons act as an exclusive group, and setting them from here must not send
            // signals of their own.
            const QSignalBlocker quiet(b);
            b->setChecked(i == index);
        }
    }
    const PageRow &row = pageRow(index);
    const bool noButtons = row.has(PageRow::NoButtons);
    m_refreshBox->setVisible(!noButtons);
    m_saveAllBox->setVisible(!noButtons);
    m_saveBox->setVisible(!noButtons && !row.has(PageRow::NoSave));
    m_defaultBox->setVisible(Service::getSettings()->editionFlag(EditionFlag::DefaultsBox) &&
                             row.has(PageRow::Defaults));
    // Save follows the shown page alone: switching from a modified page to an untouched one
    // disables it, and going back enables it again.
    m_save->setEnabled(m_editState.modified(index));
    bringForward(shown);
    m_shown = index;

    // 2 stands for no query made, which clears the status line below. Results other than 0, 1 and
    // 2 leave the line as it is.
    int result = 2;
    if (m_needsQuery[size_t(index)]) {
        m_editState.paramPageReady = false;
        result = shown->getParam();
        if (index == passwordPage())
            if (auto *form = dynamic_cast<PasswordForm *>(shown))
                form->connectUserList();
        // Only a successful query clears the mark, so a page whose query failed is asked again
        // when it is next shown.
        if (result == 0) {
            m_save->setEnabled(false);
            m_needsQuery[size_t(index)] = false;
        }
    } else {
        m_editState.paramPageReady = true;
    }
    m_lastQueryResult = result;
    const QString caption = m_buttons[size_t(index)] ? m_buttons[size_t(index)]->text() : QString();
    if (result == 0)
        setStatus(text(648) + QLatin1Char(' ') + caption + QLatin1Char(' ') + text(649));
    else if (result == 1)
        setStatus(text(648) + QLatin1Char(' ') + caption + QLatin1Char(' ') + text(650));
    else if (result == 2)
        setStatus(QString());

    const bool livePreview = m_context.type() == 3 || m_context.type() == 4 || m_context.hybrid();
    // Stops the running previews of the other pages and starts the shown page's own, unless it
    // runs already or its query has not succeeded. Page 0 takes part only on types 3 and 4 and on
    // hybrids.
    for (int p : PreviewOrder) {
        ParamDlg *previewPage = page(p);
        if (!previewPage || (p == 0 && !livePreview))
            continue;
        const bool running = m_editState.previewRunning[size_t(p)];
        if (p != index && running)
            previewPage->stopPreview();
        else if (p == index && !running && !m_needsQuery[size_t(p)])
            previewPage->startPreview();
    }
}

void RemoteSetWidget::brush()
{
    ParamDlg *shown = page(m_shown);
    if (!shown)
        return;
    // Disabled until the end of the query, so that a second press cannot start another one
    // meanwhile.
    m_refresh->setEnabled(false);
    // The previews are stopped only when the refreshed page differs from the one refreshed last;
    // refreshing the same page twice in a row leaves them running the second time.
    if (shown != m_lastRefreshed) {
        static constexpr int Previews[] = {15, 2, 30, 55, 56, 57, 32, 44};
        const bool preview =
            std::find(std::begin(Previews), std::end(Previews), m_shown) != std::end(Previews) ||
            (m_context.type() == 3 && (m_shown == 0 || m_shown == 35));
        if (preview)
            stopPreview();
        m_lastRefreshed = shown;
    }
    int result;
    // The password page is read without touching paramPageReady, and its user list is connected
    // again after each read.
    if (m_shown == passwordPage()) {
        result = shown->getParam();
        if (auto *form = dynamic_cast<PasswordForm *>(shown))
            form->connectUserList();
    } else {
        m_editState.paramPageReady = false;
        result = shown->getParam();
        m_editState.paramPageReady = true;
    }
    m_lastQueryResult = result;
    m_pageName = shown->pageName();
    if (result != 0) {
        // A failed refresh marks the page as needing a query, so the next showPage tries again.
        // Its modified mark is left untouched.
        m_needsQuery[size_t(m_shown)] = true;
        setStatus(text(612) + QLatin1Char(' ') + m_pageName + QLatin1Char(' ') + text(650));
    } else {
        // The device's values have replaced the edits on this page, so it no longer counts as
        // modified. Save All stays enabled while another page still has edits.
        m_editState.setModified(m_shown, false);
        m_needsQuery[size_t(m_shown)] = false;
        setStatus(text(612) + QLatin1Char(' ') + m_pageName + QLatin1Char(' ') + text(649));
        m_save->setEnabled(false);
        if (!m_editState.anyModified())
            m_saveAll->setEnabled(false);
    }
    m_refresh->setEnabled(true);
}

// Flag A is enough on any type, while flag B counts on type 3 only.
bool RemoteSetWidget::editionPasswordCheck() const
{
    const Settings *settings = Service::getSettings();
    return settings->editionFlag(EditionFlag::PasswordFormA) ||
           (m_context.type() == 3 && settings->editionFlag(EditionFlag::PasswordFormB));
}

// Saves the shown page. Both buttons are disabled during the write, and the refusals and failures
// below enable them again. After a result of 0 they wait for saveTimeGet, which sets them by what
// is still modified.
void RemoteSetWidget::paramSetSlot()
{
    setSaveButtons(false, false);
    ParamDlg *shown = page(m_shown);
    if (!shown) {
        setSaveButtons(true, true);
        return;
    }
    if (m_shown == passwordPage()) {
        auto *form = dynamic_cast<PasswordForm *>(shown);
        // A true result means the rules refused the entry and the user has been told.
        // verifyPassword is asked only after the rules have passed, and only when the edition
        // requires it and the device's NewPassword byte is 1.
        if (checkPasswordRules(passwordPage()) ||
            (editionPasswordCheck() && m_info.byteAt(DevInfo::NewPassword) == 1 && form &&
             !form->verifyPassword())) {
            setSaveButtons(true, true);
            return;
        }
    }
    if (!shown->paramSetEnabled()) {
        m_lastSaveSucceeded = false;
        setStatus(text(1482));
        setSaveButtons(true, true);
        return;
    }
    // Drops the record of earlier writes, so that DevLastParamWrite below can only speak of this
    // one.
    DevForgetParamWrite();
    const int result = shown->setParam();
    m_lastSaveResult = result;
    m_pageName = shown->pageName();
    if (result == 0) {
        m_lastSaveSucceeded = true;
        m_savedPage = m_shown;
        setStatus(text(613) + QLatin1Char(' ') + m_pageName + QLatin1Char(' ') + text(651) +
                  QLatin1Char(',') + text(652));
        m_saveTimer.start(SaveConfirmMs);
    } else if (result == -1) {
        m_lastSaveSucceeded = true;
    } else {
        m_lastSaveSucceeded = false;
        setSaveButtons(true, true);
        setStatus(SystemPages::saveFailureText(text(613), DevLastParamWrite()));
    }
}

void RemoteSetWidget::saveTimeGet()
{
    m_saveTimer.stop();
    if (!m_lastSaveSucceeded)
        return;
    // The page that was saved, which need not be the one shown by now.
    m_editState.setModified(m_savedPage, false);
    m_savedPage = -1;
    // Worked out anew instead of simply disabled: if page 4 was saved while page 6 has edits, Save
    // All comes back, and Save too if page 6 is now shown.
    m_save->setEnabled(m_editState.modified(m_shown));
    m_saveAll->setEnabled(m_editState.anyModified());
    setStatus(text(613) + QLatin1Char(' ') + text(649));
}

// Saves every modified page. All checks run before the first write, so a page that refuses writing
// or a rejected password leaves the device unchanged.
void RemoteSetWidget::allParamSetSlot()
{
    setSaveButtons(false, false);
    for (int i = 0; i < PageCount; ++i) {
        ParamDlg *p = page(i);
        if (m_editState.modified(i) && p && !p->paramSetEnabled()) {
            setStatus(text(1482));
            setSaveButtons(true, true);
            return;
        }
    }
    if (m_editState.modified(passwordPage()) && page(passwordPage())) {
        auto *form = dynamic_cast<PasswordForm *>(page(passwordPage()));
        // Unlike Save, the extra password check here depends on the connection's user being admin,
        // not on the NewPassword byte.
        if (checkPasswordRules(passwordPage()) ||
            (editionPasswordCheck() && m_info.userName == QLatin1String("admin") && form &&
             !form->verifyPassword())) {
            setSaveButtons(true, true);
            return;
        }
    }
    setStatus(text(614) + QLatin1Char(',') + text(652));
    // The first page that fails says why, as Save does.
    m_saveAllFailure.reset();
    // A failure does not end the loop. If pages 1, 4 and 6 are modified and 4 fails, 1 and 6 are
    // written and lose their marks, and the next Save All writes only page 4. Just the first
    // failure is kept for the message.
    for (int i = 0; i < PageCount; ++i) {
        ParamDlg *p = page(i);
        if (!m_editState.modified(i) || !p)
            continue;
        DevForgetParamWrite();
        if (p->setParam() == 0)
            m_editState.setModified(i, false);
        else if (!m_saveAllFailure)
            m_saveAllFailure = DevLastParamWrite();
    }
    m_saveAllTimer.start(SaveConfirmMs);
}

// Judges the run by what is still modified now. If no write failed but a page has been edited
// during the delay, there is no stored failure and the general text 650 is shown.
void RemoteSetWidget::saveAllTimeGet()
{
    m_saveAllTimer.stop();
    if (!m_editState.anyModified()) {
        setStatus(text(614) + QLatin1Char(' ') + text(649));
        setSaveButtons(false, false);
    } else {
        setStatus(m_saveAllFailure ? SystemPages::saveFailureText(text(614), *m_saveAllFailure)
                                   : text(614) + QLatin1Char(' ') + text(650));
        setSaveButtons(m_editState.modified(m_shown), true);
    }
}

int RemoteSetWidget::defaultParameter()
{
    ParamDlg *shown = page(m_shown);
    return shown ? shown->getDefaultParam() : 1;
}

// After a reconnect the shown page goes through showPage again, which repeats a query that had
// failed and starts the preview that the disconnect stopped. Before any page has been shown, index
// 0 is tried, which has no effect unless page 0 exists.
void RemoteSetWidget::deviceConnectStatus(bool connected)
{
    if (!connected) {
        m_refresh->setEnabled(false);
        // The lost stream would hold its last picture, and a preview still
        // counted as running is not started again once the device is back.
        stopPreview();
        return;
    }
    m_refresh->setEnabled(true);
    if (ParamDlg *shown = page(m_shown))
        shown->setEnabled(true);
    showPage(m_shown >= 0 ? m_shown : 0);
}

// Stops the previews that m_editState counts as running and starts none; a later showPage does
// that.
void RemoteSetWidget::stopPreview()
{
    static constexpr int Order[] = {2, 15, 30, 55, 56, 57, 32, 0, 35, 44};
    const bool livePreview = m_context.type() == 3 || m_context.type() == 4 || m_context.hybrid();
    for (int p : Order) {
        if (p == 0 && !livePreview)
            continue;
        if (ParamDlg *previewPage = page(p); previewPage && m_editState.previewRunning[size_t(p)])
            previewPage->stopPreview();
    }
}

// Returns true when the save must not go on. It also returns false, letting the save continue,
// when there is no password form or when index names another page.
bool RemoteSetWidget::checkPasswordRules(int index)
{
    auto *form = dynamic_cast<PasswordForm *>(page(passwordPage()));
    if (!form)
        return false;
    if (m_shown != passwordPage() && m_editState.modified(passwordPage())) {
        // The rules speak of the users page: it is shown first.
        QPushButton *button = m_buttons[size_t(passwordPage())];
        for (QPushButton *b : m_buttons) {
            const QSignalBlocker quiet(b);
            b->setChecked(b == button);
        }
        m_save->setEnabled(true);
        // Only the stack, the buttons and m_shown change here. showPage could query the page
        // before its entries have been checked.
        m_stack->setCurrentWidget(page(passwordPage()));
        m_shown = passwordPage();
    }
    if (index != passwordPage()) {
        setStatus(QString());
        return false;
    }
    PasswordRuleInput in = form->passwordFields();
    in.deviceType = m_context.type();
    in.hybridNibble = m_context.nibble();
    in.familyCode = m_info.familyCode();
    in.connectionUser = m_info.userName;
    in.connectionPassword = m_info.password;
    const Settings *settings = Service::getSettings();
    in.flag9 = settings->editionFlag(EditionFlag::PasswordEightA);
    in.flag15 = settings->editionFlag(EditionFlag::PasswordFormB);
    in.flag18 = settings->editionFlag(EditionFlag::PasswordFormA);
    in.flag21 = settings->editionFlag(EditionFlag::PasswordEightB);
    in.flag26 = settings->editionFlag(EditionFlag::PasswordSixToThirteen);
    in.flag47 = settings->editionFlag(EditionFlag::PasswordLettersAndDigits);
    // The namespace is needed: this method has the same name and would hide the free function.
    const PasswordRuleOutcome outcome = RemoteConfig::checkPasswordRules(in);
    if (!outcome.failed()) {
        // Entries that pass may still have to be emptied; the save goes on all the same.
        if (outcome.clearFields) {
            form->clearPasswordFields();
            form->focusPasswordField(PasswordRuleOutcome::PasswordField);
        }
        setStatus(QString());
        return false;
    }
    Dialog_Base box(new Widget_ConfirmBox(outcome.message), text(1631),
                    this);
    // Yes keeps the entries and puts the cursor in the field at fault; any other answer resets
    // them. The save is refused in both cases.
    if (box.exec() == RESULT_YES) {
        form->focusPasswordField(outcome.focus);
        setStatus(text(794));
    } else {
        form->resetPasswordEntry(outcome.cancelClears);
        setStatus(QString());
    }
    return true;
}

// Edits and the answers announced by tellWindowOfReply arrive as the same event type, so each one
// enables the save buttons and then lets showReplies look for an answer to show.
void RemoteSetWidget::customEvent(QEvent *event)
{
    if (event->type() != PageModifiedEventType)
        return;
    setSaveButtons(true, true);
    showReplies();
}
