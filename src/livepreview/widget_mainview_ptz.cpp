/*
 * Builds a camera control panel and turns its clicks into request signals; it does not talk to a
 * device itself. The constructor creates both the compact rows and the tabbed pages, then
 * hideForLayout() hides the set that the edition does not use, and presetIndex() hides that
 * difference from the preset handlers. Direction and lens buttons go through eventFilter(), which
 * needs both press and release, while the others use plain click slots. Sending a preset request
 * leaves the table as it is; markPresetSet() and clearPresetMark() change its status texts.
 */
#include "livepreview/widget_mainview_ptz.h"

#include "livepreview/widget_mainview_ptz_patrol.h"
#include "livepreview/widget_mainview_ptz_preset_informatiom.h"
#include "mediaui/liveviewflags.h"

#include "core/iconpath.h"
#include "core/languagetable.h"
#include "core/settings.h"
#include "widgets/dialog_base.h"
#include "widgets/lucombobox.h"
#include "widgets/luitemdelegate.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QSlider>
#include <QStackedWidget>
#include <QTableWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

constexpr int CompactFlag = 18;
constexpr int AnimationMs = 300;
// Shared by all panels of the process, so a panel opened later goes on from the state the last
// click left. True means that the next click starts the scan.
bool g_autoScanIdle = true;

// One button of a 3 by 3 grid: its object name, cell, icon and the command code it sends while
// held.
struct PadButton
{
    const char *name;
    int row, col;
    const char *icon;
    const char *compactIcon; // lens buttons only
    int code;                // 0: no command
};

// The pad's directions, then the lens grid. Focus plus sends the higher
// code, unlike zoom and iris.
constexpr PadButton Pad[] = {
    {"left_top_left", 0, 0, "mainview_ptz_upperleft", nullptr, 5},
    {"left_top_above", 0, 1, "mainview_ptz_up", nullptr, 1},
    {"left_top_right", 0, 2, "mainview_ptz_upperright", nullptr, 6},
    {"left_middle_left", 1, 0, "mainview_ptz_left", nullptr, 3},
    {"left_middle_middle", 1, 1, "mainview_ptz_rotation", nullptr, 0},
    {"left_middle_right", 1, 2, "mainview_ptz_right", nullptr, 4},
    {"left_bottom_left", 2, 0, "mainview_ptz_lowerleft", nullptr, 7},
    {"left_bottom_below", 2, 1, "mainview_ptz_lower", nullptr, 2},
    {"left_bottom_right", 2, 2, "mainview_ptz_lowerright", nullptr, 8},
};
// The entries with code 0 form the middle column and serve as labels between plus and minus.
constexpr PadButton Lens[] = {
    {"right_top_plus", 0, 0, "mainview_ptz_plus", "Ptz_Zoom+", 11},
    {"right_top_search", 0, 1, "mainview_ptz_amplifition", nullptr, 0},
    {"right_top_minus", 0, 2, "mainview_ptz_minus", "Ptz_Zoom-", 12},
    {"right_middle_plus", 1, 0, "mainview_ptz_plus", "Ptz_focus+", 14},
    {"right_middle_middle", 1, 1, "mainview_ptz_rightmiddle", nullptr, 0},
    {"right_middle_minus", 1, 2, "mainview_ptz_minus", "Ptz_Focus-", 13},
    {"right_bottom_plus", 2, 0, "mainview_ptz_plus", "Ptz_IRIS+", 15},
    {"right_bottom_middle", 2, 1, "mainview_ptz_rightdown", nullptr, 0},
    {"right_bottom_minus", 2, 2, "mainview_ptz_minus", "Ptz_IRIS-", 16},
};

QIcon icon(const char *name)
{
    return QIcon(iconPath(QLatin1String(name)));
}

QToolButton *makeToolButton(QWidget *parent, const char *name, const char *iconName,
                        int tooltip = 0)
{
    auto *button = new QToolButton(parent);
    // The name goes into a property because the object name is shared by all these buttons;
    // toolButton() searches by it.
    button->setProperty("ptzName", QLatin1String(name));
    button->setIcon(icon(iconName));
    button->setIconSize({15, 15});
    button->setMaximumSize(25, 25);
    if (tooltip)
        button->setToolTip(languageText(tooltip));
    // The style sheet addresses these by one shared name.
    button->setObjectName(QStringLiteral("toolbutton"));
    return button;
}

// The object name must be unique in the panel, as button() finds the widget by it.
QPushButton *pushButton(QWidget *parent, const char *name)
{
    auto *button = new QPushButton(parent);
    button->setObjectName(QLatin1String(name));
    return button;
}

// The edit triggers only keep the user from typing; the code can still change the texts of the
// items.
void setupTable(QTableWidget *table)
{
    table->setShowGrid(false);
    table->setFocusPolicy(Qt::NoFocus);
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table->setSelectionMode(QAbstractItemView::SingleSelection);
    table->setSelectionBehavior(QAbstractItemView::SelectRows);
    table->verticalHeader()->hide();
}

} // namespace

// The layout is chosen once, from the edition flag read here, and the widgets of both layouts are
// created either way. Code may therefore use either set without testing for null.
Widget_MainView_PTZ::Widget_MainView_PTZ(QWidget *parent)
    : Widget_DialogBase(parent), m_compact(Settings::instance()->editionFlag(CompactFlag))
{
    resize(236, 432);
    auto *column = new QVBoxLayout(this);
    auto *pads = new QHBoxLayout;
    pads->setContentsMargins(6, 6, 6, 0);
    buildPads(pads);
    column->addLayout(pads);

    auto *speed = new QHBoxLayout;
    QPushButton *minus = pushButton(this, "sliderminusButton");
    minus->setFixedSize(25, 20);
    minus->setIcon(icon("mainview_ptz_minus"));
    m_slider = new QSlider(Qt::Horizontal, this);
    m_slider->setObjectName(QStringLiteral("ptzhorizontalSlider"));
    m_slider->setFixedSize(135, 20);
    // The slider value goes out unscaled as the speed of the direction, lens and auto scan
    // requests, so a fresh panel sends 50.
    m_slider->setRange(0, 100);
    m_slider->setValue(50);
    QPushButton *plus = pushButton(this, "sliderplusButton");
    plus->setFixedSize(25, 20);
    plus->setIcon(icon("mainview_ptz_plus"));
    speed->addWidget(minus);
    speed->addWidget(m_slider);
    speed->addWidget(plus);
    column->addLayout(speed);
    connect(minus, &QPushButton::clicked, this, &Widget_MainView_PTZ::slot_4);
    connect(plus, &QPushButton::clicked, this, &Widget_MainView_PTZ::slot_5);

    // Compact rows.
    auto *presetRow = new QHBoxLayout;
    auto *presetLabel = new QLabel(languageText(1052), this);
    presetLabel->setObjectName(QStringLiteral("m_pLabPreset"));
    presetLabel->setMaximumWidth(50);
    m_presetCombo = new LuComboBox(this);
    m_presetCombo->setObjectName(QStringLiteral("m_pComPreset"));
    m_presetCombo->setFixedWidth(70);
    QToolButton *add = makeToolButton(this, "m_pBtnAdd", "mainview_ptz_plus", 1046);
    QToolButton *del = makeToolButton(this, "m_pBtnDel", "mainview_ptz_minus", 1045);
    QToolButton *go = makeToolButton(this, "m_pBtnGoto", "mainview_ptz_start", 1047);
    for (QWidget *w : std::initializer_list<QWidget *>{presetLabel, m_presetCombo, add, del, go})
        presetRow->addWidget(w);
    column->addLayout(presetRow);
    auto *cruiseRow = new QHBoxLayout;
    auto *cruiseLabel = new QLabel(languageText(1053), this);
    cruiseLabel->setObjectName(QStringLiteral("m_pLabCruise"));
    m_cruiseCombo = new LuComboBox(this);
    m_cruiseCombo->setObjectName(QStringLiteral("m_pComCruise"));
    QToolButton *start = makeToolButton(this, "m_pBtnStart", "mainview_ptz_start");
    QToolButton *stop = makeToolButton(this, "m_pBtnStop", "mainview_ptz_stop");
    for (QWidget *w : std::initializer_list<QWidget *>{cruiseLabel, m_cruiseCombo, start, stop})
        cruiseRow->addWidget(w);
    column->addLayout(cruiseRow);

    // Tabbed pages.
    auto *pageRow = new QHBoxLayout;
    QPushButton *presetButton = pushButton(this, "presetButton");
    presetButton->setText(languageText(1052));
    QPushButton *patternButton = pushButton(this, "patternButton");
    patternButton->setText(languageText(1053));
    QPushButton *patrolButton = pushButton(this, "patrolButton");
    patrolButton->setText(languageText(1054));
    pageRow->addWidget(presetButton);
    pageRow->addWidget(patternButton);
    pageRow->addWidget(patrolButton);
    column->addLayout(pageRow);
    m_pages = new QStackedWidget(this);
    m_pages->setObjectName(QStringLiteral("ptzstackedWidget"));
    m_pages->setMinimumHeight(150);
    // The order fixes the page numbers that slot_1() to slot_3() use: 0 presets, 1 cruise, 2
    // patrol.
    m_pages->addWidget(buildPresetPage());
    m_pages->addWidget(buildCruisePage());
    m_pages->addWidget(buildPatrolPage());
    m_pages->setCurrentIndex(0);
    column->addWidget(m_pages);

    auto *bottom = new QHBoxLayout;
    QPushButton *search = pushButton(this, "m_search");
    search->setIcon(icon("mainview_ptz_positioning"));
    QPushButton *light = pushButton(this, "m_light");
    light->setIcon(icon("mainview_ptz_nonelight"));
    QPushButton *wiper = pushButton(this, "m_wiper");
    wiper->setIcon(icon("mainview_ptz_wiperleft"));
    bottom->addWidget(search);
    bottom->addWidget(light);
    bottom->addWidget(wiper);
    column->addLayout(bottom);

    // The timers are members, destroyed before QObject deletes its children. Each takes itself off
    // its parent at that point, so neither is deleted twice.
    m_lightTimer.setParent(this);
    m_wiperTimer.setParent(this);
    m_lightTimer.setInterval(AnimationMs);
    m_wiperTimer.setInterval(AnimationMs);
    // Finds its widgets by name, so it has to run after all rows and pages are built.
    hideForLayout();

    connect(presetButton, &QPushButton::clicked, this, &Widget_MainView_PTZ::slot_1);
    connect(patternButton, &QPushButton::clicked, this, &Widget_MainView_PTZ::slot_2);
    connect(patrolButton, &QPushButton::clicked, this, &Widget_MainView_PTZ::slot_3);
    connect(add, &QToolButton::clicked, this, &Widget_MainView_PTZ::presetedit);
    connect(go, &QToolButton::clicked, this, &Widget_MainView_PTZ::presetPlay);
    connect(del, &QToolButton::clicked, this, &Widget_MainView_PTZ::presetDelete);
    connect(start, &QToolButton::clicked, this, &Widget_MainView_PTZ::patternplay);
    connect(stop, &QToolButton::clicked, this, &Widget_MainView_PTZ::patternstop);
    connect(search, &QPushButton::clicked, this, &Widget_MainView_PTZ::msearch);
    connect(light, &QPushButton::clicked, this, &Widget_MainView_PTZ::mlight);
    connect(wiper, &QPushButton::clicked, this, &Widget_MainView_PTZ::mwiper);
    connect(&m_lightTimer, &QTimer::timeout, this, &Widget_MainView_PTZ::timerlightDone);
    connect(&m_wiperTimer, &QTimer::timeout, this, &Widget_MainView_PTZ::timerwiperDone);

    {
        // The first addItem() makes index 0 current and would emit a change; the blocker keeps the
        // filling quiet. Number n lands at index n - 1.
        const QSignalBlocker block(m_presetCombo);
        for (int n = 1; n <= PresetCount; ++n)
            m_presetCombo->addItem(QString::number(n));
        m_presetCombo->setCurrentIndex(0);
    }
    m_cruiseCombo->addItem(QStringLiteral("1"));
}

Widget_MainView_PTZ::~Widget_MainView_PTZ() = default;

// Fills both grids through one local function, which also enters each button that has a code into
// m_codes and watches its events.
void Widget_MainView_PTZ::buildPads(QHBoxLayout *row)
{
    auto *pad = new QGridLayout;
    pad->setObjectName(QStringLiteral("gridLayout"));
    auto *lens = new QGridLayout;
    lens->setObjectName(QStringLiteral("gridLayout_2"));
    lens->setContentsMargins(5, 0, 0, 0);
    auto place = [this](QGridLayout *grid, const PadButton &b, bool isLens) {
        QPushButton *button = pushButton(this, b.name);
        button->setFixedSize(32, 32);
        // Code 0 means a label only in the lens grid. In the direction grid it marks the centre
        // button, which can be clicked.
        const bool label = isLens && !b.code;
        // The compact icon needs both the compact layout and an entry that has one; otherwise the
        // normal icon stays. The size follows the same test: 25 for compact icons, 18 for the
        // search label, 15 for the rest.
        const char *name = isLens && m_compact && b.compactIcon ? b.compactIcon : b.icon;
        button->setIcon(icon(name));
        button->setIconSize(isLens && m_compact && b.compactIcon ? QSize(25, 25)
                            : qstrcmp(b.name, "right_top_search") == 0 ? QSize(18, 18)
                                                                        : QSize(15, 15));
        // Without background and border the button looks like a plain picture.
        if (label)
            button->setStyleSheet(QStringLiteral("background-color: transparent;\nborder: none;"));
        grid->addWidget(button, b.row, b.col);
        if (b.code) {
            // A movement lasts as long as the button is held, so press and release are both
            // needed; the clicked signal comes too late for the start.
            m_codes.insert(button, b.code);
            button->installEventFilter(this);
        }
        return button;
    };
    for (const PadButton &b : Pad) {
        QPushButton *button = place(pad, b, false);
        // Only the centre of the direction grid has no code. It toggles the scan by click, so it
        // gets a slot instead of the event filter.
        if (!b.code) {
            button->setToolTip(languageText(1051));
            connect(button, &QPushButton::clicked, this, &Widget_MainView_PTZ::startOrStopAutoScan);
        }
    }
    for (const PadButton &b : Lens)
        place(lens, b, true);
    row->addLayout(pad);
    row->addLayout(lens);
}

// The page is made without a parent; adding it to the stacked widget gives it one, which then owns
// it.
QWidget *Widget_MainView_PTZ::buildPresetPage()
{
    auto *page = new QWidget;
    page->setObjectName(QStringLiteral("presetpage"));
    auto *column = new QVBoxLayout(page);
    auto *row = new QHBoxLayout;
    row->addStretch(1);
    QToolButton *play = makeToolButton(page, "m_preset_play", "mainview_ptz", 1047);
    QToolButton *edit = makeToolButton(page, "m_preset_edit", "mainview_ptz_pen", 1046);
    QToolButton *remove = makeToolButton(page, "m_preset_delete", "mainview_ptz_eas", 1045);
    row->addWidget(play);
    row->addWidget(edit);
    row->addWidget(remove);
    column->addLayout(row);
    // The row number is the preset index that is sent, so the rows must not be sorted or moved.
    m_presetTable = new QTableWidget(PresetCount, 2, page);
    m_presetTable->setObjectName(QStringLiteral("presettable"));
    setupTable(m_presetTable);
    // The status column has no heading of its own.
    m_presetTable->setHorizontalHeaderLabels({languageText(1055), QString()});
    m_presetTable->horizontalHeader()->setFont(QFont(QStringLiteral("Helvetica")));
    m_presetTable->setColumnWidth(0, 53);
    m_presetTable->setColumnWidth(1, 126);
    for (int r = 0; r < PresetCount; ++r) {
        // Pads to two digits: row 8 reads "09" and row 9 reads "10".
        const QString number = r < 9 ? tr("0") + QString::number(r + 1) : QString::number(r + 1);
        m_presetTable->setItem(r, 0, new QTableWidgetItem(number));
        // Created empty because item() returns null for a cell never filled, and markPresetSet()
        // would then have nothing to write to.
        m_presetTable->setItem(r, 1, new QTableWidgetItem);
    }
    // Gives presetIndex() a valid row before the user has selected one.
    m_presetTable->setCurrentCell(0, 0);
    column->addWidget(m_presetTable);
    connect(play, &QToolButton::clicked, this, &Widget_MainView_PTZ::presetPlay);
    connect(edit, &QToolButton::clicked, this, &Widget_MainView_PTZ::presetedit);
    connect(remove, &QToolButton::clicked, this, &Widget_MainView_PTZ::presetDelete);
    return page;
}

// The buttons are placed by fixed positions, not by a layout, so a new button needs a free place
// of its own.
QWidget *Widget_MainView_PTZ::buildCruisePage()
{
    auto *page = new QWidget;
    page->setObjectName(QStringLiteral("patternpage"));
    QToolButton *play = makeToolButton(page, "m_pattern_play", "mainview_ptz", 1048);
    QToolButton *stop = makeToolButton(page, "m_pattern_stop", "mainview-stop", 1049);
    QToolButton *edit = makeToolButton(page, "m_pattern_edit", "mainview_ptz_pen");
    QToolButton *video = makeToolButton(page, "m_pattern_video", "mainview_ptz_pattren_video");
    video->setEnabled(false);
    // Edit and video stay hidden; play and stop take their places.
    edit->hide();
    video->hide();
    play->setGeometry(144, 0, 23, 23);
    stop->setGeometry(168, 0, 23, 23);
    connect(play, &QToolButton::clicked, this, &Widget_MainView_PTZ::patternplay);
    connect(stop, &QToolButton::clicked, this, &Widget_MainView_PTZ::patternstop);
    connect(edit, &QToolButton::clicked, this, &Widget_MainView_PTZ::patternedit);
    connect(video, &QToolButton::clicked, this, &Widget_MainView_PTZ::patternvideo);
    return page;
}

// Placed by fixed positions like the cruise page. The table starts with a single row that holds
// the add icon, and clicks on its cells go to patrolitemopen().
QWidget *Widget_MainView_PTZ::buildPatrolPage()
{
    auto *page = new QWidget;
    page->setObjectName(QStringLiteral("patrolpage"));
    m_patrolBox = new LuComboBox(page);
    m_patrolBox->setObjectName(QStringLiteral("patrolBox"));
    m_patrolBox->setItemDelegate(new LuItemDelegate(m_patrolBox));
    m_patrolBox->setGeometry(1, 2, 98, 22);
    for (int n = 1; n <= PatrolPaths; ++n)
        m_patrolBox->addItem(tr("Path %1").arg(n));
    QToolButton *play = makeToolButton(page, "m_patrol_play", "mainview_ptz");
    play->setGeometry(116, 0, 23, 23);
    QToolButton *stop = makeToolButton(page, "m_patrol_stop", "mainview-stop");
    stop->setGeometry(142, 0, 23, 23);
    QToolButton *edit = makeToolButton(page, "m_patrol_edit", "mainview_ptz_pen");
    edit->setGeometry(168, 0, 23, 23);
    m_patrolTable = new QTableWidget(0, 5, page);
    m_patrolTable->setObjectName(QStringLiteral("patroltable"));
    m_patrolTable->setGeometry(0, 25, 198, 145);
    setupTable(m_patrolTable);
    m_patrolTable->horizontalHeader()->hide();
    m_patrolTable->setIconSize({16, 16});
    // Together 195 pixels, in a table 198 wide.
    const int widths[] = {25, 20, 66, 40, 44};
    for (int c = 0; c < 5; ++c)
        m_patrolTable->setColumnWidth(c, widths[c]);
    m_patrolTable->insertRow(0);
    m_patrolTable->setRowHeight(0, 25);
    m_patrolTable->setItem(0, 0, new QTableWidgetItem(icon("add"), QString()));
    m_patrolTable->setCurrentCell(0, 2);
    connect(m_patrolTable, &QTableWidget::cellClicked, this, &Widget_MainView_PTZ::patrolitemopen);
    connect(edit, &QToolButton::clicked, this, &Widget_MainView_PTZ::patroleditrow);
    connect(play, &QToolButton::clicked, this, &Widget_MainView_PTZ::patrolPlayOrStop);
    connect(stop, &QToolButton::clicked, this, &Widget_MainView_PTZ::patrolPlayOrStop);
    // Connected after the box is filled, so that the first addItem(), which makes index 0 current,
    // does not call patrolboxchanged() while the page is being built.
    connect(m_patrolBox, &QComboBox::currentIndexChanged, this,
            &Widget_MainView_PTZ::patrolboxchanged);
    return page;
}

// A layout gives no room to hidden widgets, so the remaining rows close up without gaps.
void Widget_MainView_PTZ::hideForLayout()
{
    // Hidden in both layouts; the widgets and their connections stay.
    for (const char *name : {"m_search", "m_light", "m_wiper", "patrolButton"})
        if (QPushButton *b = button(QLatin1String(name)))
            b->hide();
    if (m_compact) {
        m_pages->hide();
        // In the compact layout the page buttons go with the pages, and the lens labels go because
        // the compact icons on plus and minus take their part.
        for (const char *name : {"presetButton", "patternButton", "right_top_search",
                                 "right_middle_middle", "right_bottom_middle"})
            if (QPushButton *b = button(QLatin1String(name)))
                b->hide();
        return;
    }
    // The tabbed layout drops the compact rows. Both labels are used without a null test, so these
    // names must match the ones set in the constructor.
    for (QWidget *w : std::initializer_list<QWidget *>{findChild<QWidget *>(QStringLiteral("m_pLabPreset")),
                                                       findChild<QWidget *>(QStringLiteral("m_pLabCruise")),
                                                       m_presetCombo, m_cruiseCombo})
        w->hide();
    for (const char *name : {"m_pBtnAdd", "m_pBtnDel", "m_pBtnGoto", "m_pBtnStart", "m_pBtnStop"})
        if (QToolButton *b = toolButton(QLatin1String(name)))
            b->hide();
}

// Searches through all levels of children, so buttons inside the pages are found too; gives null
// when no button has the name.
QPushButton *Widget_MainView_PTZ::button(const QString &objectName) const
{
    return findChild<QPushButton *>(objectName);
}

// Compares the ptzName property, since a search by object name could not tell these buttons apart.
QToolButton *Widget_MainView_PTZ::toolButton(const QString &objectName) const
{
    for (QToolButton *b : findChildren<QToolButton *>())
        if (b->property("ptzName").toString() == objectName)
            return b;
    return nullptr;
}

bool Widget_MainView_PTZ::autoScanIdle()
{
    return g_autoScanIdle;
}

// Sets the flag alone and sends no request, so a scan that is running is not stopped by this.
void Widget_MainView_PTZ::resetAutoScan()
{
    g_autoScanIdle = true;
}

// Sends 0 on press and 1 on release with the code of the button. With the slider at 50, holding
// the up button gives (1, 0, 50) and letting go gives (1, 1, 50). The event always goes on to the
// base class, so the button still reacts as usual.
bool Widget_MainView_PTZ::eventFilter(QObject *watched, QEvent *event)
{
    const bool press = event->type() == QEvent::MouseButtonPress;
    const bool release = event->type() == QEvent::MouseButtonRelease;
    if ((press || release) && m_codes.contains(watched)) {
        // Read at each press and release: a speed change between them
        // reaches the release.
        const quint32 speed = quint32(m_slider->value());
        // While control is disabled nothing is sent, but the buttons keep their normal look and
        // behaviour.
        if (m_controlEnabled)
            emit ptzNormalCtrlReq(quint32(m_codes.value(watched)), press ? 0 : 1, speed);
    }
    return Widget_DialogBase::eventFilter(watched, event);
}

// Alternates between 0 to start and 1 to stop. The flag follows the clicks and not any answer to
// the request.
void Widget_MainView_PTZ::startOrStopAutoScan()
{
    const quint32 speed = quint32(m_slider->value());
    emit ptzNormalCtrlReq(AutoScan, g_autoScanIdle ? 0 : 1, speed);
    g_autoScanIdle = !g_autoScanIdle;
}

void Widget_MainView_PTZ::slot_1()
{
    m_pages->setCurrentIndex(0);
    clearPatrolPoints();
}

void Widget_MainView_PTZ::slot_2()
{
    m_pages->setCurrentIndex(1);
    clearPatrolPoints();
}

// Unlike the other two page slots, this one does not call clearPatrolPoints().
void Widget_MainView_PTZ::slot_3()
{
    m_pages->setCurrentIndex(2);
}

// The slider clamps to its range, so a step below 0 here, or above 100 in slot_5(), changes
// nothing.
void Widget_MainView_PTZ::slot_4()
{
    m_slider->setValue(m_slider->value() - 1);
}

void Widget_MainView_PTZ::slot_5()
{
    m_slider->setValue(m_slider->value() + 1);
}

// Counts from 0 in both layouts, one less than the number on screen: the preset shown as 1 or 01
// is index 0. Gives -1 when nothing is selected.
int Widget_MainView_PTZ::presetIndex() const
{
    return m_compact ? m_presetCombo->currentIndex() : m_presetTable->currentRow();
}

// Takes the index that counts from 0, so on screen these are the numbers 33, 34 and 92 to 99.
bool Widget_MainView_PTZ::builtInPreset(int index)
{
    return index == 32 || index == 33 || (index >= 91 && index <= 98);
}

void Widget_MainView_PTZ::presetedit()
{
    const int index = presetIndex();
    if (index < 0)
        return;
    // Setting is refused with a message before any request goes out; presetPlay() still calls
    // these presets.
    if (builtInPreset(index)) {
        liveview::toastText(QStringLiteral("This is a special built-in PTZ point,can't be set!"));
        return;
    }
    emit ptzPresetCtrlReq(quint32(index), PresetSet);
}

void Widget_MainView_PTZ::presetPlay()
{
    const int index = presetIndex();
    if (index != -1)
        emit ptzPresetCtrlReq(quint32(index), PresetCall);
}

// Asks the user before anything is sent, and sends nothing when no preset is selected.
void Widget_MainView_PTZ::presetDelete()
{
    const int index = presetIndex();
    if (index == -1)
        return;
    // In the tabbed layout an empty status text means that there is nothing to clear, so the user
    // is not asked. The compact layout shows no status and goes straight to the question.
    if (!m_compact) {
        const QTableWidgetItem *mark = m_presetTable->item(index, 1);
        if (!mark || mark->text().isEmpty())
            return;
    }
    if (confirmClearPreset())
        emit ptzPresetCtrlReq(quint32(index), PresetClear);
}

// Blocks until the dialog closes; any result other than RESULT_ACCEPTED counts as no.
bool Widget_MainView_PTZ::confirmClearPreset()
{
    Dialog_Base dialog(new widget_mainview_ptz_preset_informatiom, languageText(1059));
    return dialog.exec() == RESULT_ACCEPTED;
}

// Writes to the row that is current at the time of the call. The compact layout has no visible
// status, so it is left out.
void Widget_MainView_PTZ::markPresetSet()
{
    if (m_compact)
        return;
    // item() gives null when no row is current, which the test covers. presetDelete() checks only
    // that this text is not empty, so its wording and translation are free.
    if (QTableWidgetItem *mark = m_presetTable->item(m_presetTable->currentRow(), 1);
        mark && mark->text().isEmpty())
        mark->setText(tr("Preset completed"));
}

// Empties the text instead of removing the item, so that markPresetSet() can fill it again.
void Widget_MainView_PTZ::clearPresetMark()
{
    if (m_compact)
        return;
    if (QTableWidgetItem *mark = m_presetTable->item(m_presetTable->currentRow(), 1);
        mark && !mark->text().isEmpty())
        mark->setText(QString());
}

// The first value is 0 to start and 1 to stop, as for the direction buttons.
void Widget_MainView_PTZ::patternplay()
{
    emit ptzCruiseCtrlReq(0, 0);
}

void Widget_MainView_PTZ::patternstop()
{
    emit ptzCruiseCtrlReq(1, 0);
}

// Works as a toggle: one click starts the blinking icon, the next stops it. It changes only the
// icon and sends no request.
void Widget_MainView_PTZ::mlight()
{
    QPushButton *light = button(QStringLiteral("m_light"));
    if (!m_lightActive) {
        m_lightTimer.start();
        m_lightActive = true;
        return;
    }
    m_lightTimer.stop();
    // The last tick may have left either icon, so a fixed one is set when the blinking ends.
    light->setIcon(icon("mainview_ptz_light"));
    m_lightActive = false;
}

// Each tick shows one icon and flips the phase, so a full cycle takes two ticks, 600 ms.
void Widget_MainView_PTZ::timerlightDone()
{
    button(QStringLiteral("m_light"))
        ->setIcon(icon(m_lightPhase ? "mainview_ptz_nonelight" : "mainview_ptz_light"));
    m_lightPhase = !m_lightPhase;
}

// The same toggle as mlight(), with a timer and flags of its own, so light and wiper can run side
// by side.
void Widget_MainView_PTZ::mwiper()
{
    QPushButton *wiper = button(QStringLiteral("m_wiper"));
    if (!m_wiperActive) {
        m_wiperTimer.start();
        m_wiperActive = true;
        return;
    }
    m_wiperTimer.stop();
    // Returns to the left icon that the constructor set, whatever phase the animation had reached.
    wiper->setIcon(icon("mainview_ptz_wiperleft"));
    m_wiperActive = false;
}

// The phase is kept when the timer stops, so the next run goes on from there and may begin with
// either icon.
void Widget_MainView_PTZ::timerwiperDone()
{
    button(QStringLiteral("m_wiper"))
        ->setIcon(icon(m_wiperPhase ? "mainview_ptz_wiperright" : "mainview_ptz_wiperleft"));
    m_wiperPhase = !m_wiperPhase;
}
