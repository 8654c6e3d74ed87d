/*
 * Builds a grid of tiles with an information label below it, all from the table kTiles. The
 * constructor needs its order: initTiles() fills m_tiles and creates m_info, then
 * initConnections() and initLayout() use them. Entering a tile hands its icon button to
 * showInfo(), which looks the explanation up by the button's caption. A click only emits the
 * tile's request signal, so opening a page is left to the receiver.
 */
#include "widget_controlpanel.h"

#include "aboutlines.h"
#include "lutoolbutton.h"
#include "toolbutton.h"

#include "core/iconpath.h"
#include "core/languagetable.h"
#include "core/settings.h"
#include "data/lucuruserright.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QVBoxLayout>

namespace {

using Tile = Widget_ControlPanel::Tile;

constexpr int kNoText = -1;
// Such a tile is created and connected like the others but gets no cell in the grid.
constexpr int kNotPlaced = -1;
constexpr int kTileSide = 80;
constexpr int kAccountInfoText = 926;

// Editions that sell the client without maps, local recording and alarm
// configuration.
constexpr int kEditionFlagsWithoutExtras[] = {10, 11, 18};
constexpr int kOrangeInfoEditionFlag = 27;

struct TileSpec
{
    Tile tile;
    int caption;
    const char *icon;
    // The panel's signal that a click on the tile emits. Holding it in the table lets one loop
    // connect all tiles.
    void (Widget_ControlPanel::*request)();
    int row;
    int column;
    // The language text shown while the mouse is on the tile, or kNoText for none.
    int info;
    // Empty for a tile that stands for no page kind, as with System.
    std::optional<ViewType> page;
};

// Table order is construction and connection order; the main window relies
// on it when it wires the requests to its slots.
const TileSpec kTiles[Widget_ControlPanel::TileCount] = {
    {Tile::MainView, 910, "mainview", &Widget_ControlPanel::mainviewRequest, 0, 0, 923,
     ViewType::MainView},
    {Tile::Playback, 911, "playback", &Widget_ControlPanel::playbackRequest, 0, 1, 924,
     ViewType::Playback},
    {Tile::Log, 912, "log", &Widget_ControlPanel::logRequest, 0, 3, 925, ViewType::Log},
    {Tile::Account, 913, "account", &Widget_ControlPanel::accountRequest, 1, 0, kAccountInfoText,
     ViewType::Account},
    {Tile::Device, 914, "device", &Widget_ControlPanel::deviceRequest, kNotPlaced, kNotPlaced, 927,
     ViewType::Device},
    {Tile::System, 915, "system", &Widget_ControlPanel::systemRequest, 1, 2, 928, std::nullopt},
    {Tile::Import, 916, "importgroup", &Widget_ControlPanel::importRequest, 0, 2, 929,
     ViewType::Import},
    {Tile::File, 917, "filemanagement", &Widget_ControlPanel::fileRequest, 1, 1, 930,
     ViewType::File},
    {Tile::EMap, 918, "emap-manager", &Widget_ControlPanel::eMapRequest, 1, 3, 931, ViewType::EMap},
    {Tile::LocalPlayback, 919, "local_playback", &Widget_ControlPanel::localPlayBackRequest, 2, 0,
     932, ViewType::LocalPlayback},
    {Tile::LocalRecordSchedule, 920, "local_record_schedule",
     &Widget_ControlPanel::localRecordScheduleReq, 2, 1, 933, ViewType::LocalRecordSchedule},
    {Tile::AlarmConfig, 921, "alarm-config", &Widget_ControlPanel::AlarmConfigReq, 2, 2, 935,
     ViewType::AlarmConfig},
    {Tile::DeviceInfo, kNoText, "DevInfo", &Widget_ControlPanel::GetDevInfoReq, 2, 3, kNoText,
     ViewType::DeviceInfo},
};

// The tile's value is used as the index, so the rows of kTiles must stand in the order of the Tile
// values.
const TileSpec &specOf(Tile tile)
{
    return kTiles[static_cast<int>(tile)];
}

QString captionOf(const TileSpec &spec)
{
    // The device information tile is never shown, so it has no language text.
    return spec.caption == kNoText ? QStringLiteral("Device Info") : languageText(spec.caption);
}

// Captions are matched in table order, so when a language gives two tiles
// the same caption the first tile's explanation wins.
QString infoFor(const QString &caption)
{
    for (const TileSpec &spec : kTiles) {
        // The test for kNoText comes first, so that languageText() is not asked for text -1. The
        // comparison works because initTiles() put the same language text on the button.
        if (spec.caption == kNoText || languageText(spec.caption) != caption)
            continue;
        const QString text = languageText(spec.info);
        // Only the account text has the program's name filled in; the others skip arg(), so a
        // percent sign in them stays as it is. The field width of 0 adds no padding.
        return spec.info == kAccountInfoText ? text.arg(AboutLines::executableBaseName(), 0, QLatin1Char(' '))
                                             : text;
    }
    return QString();
}

} // namespace

Widget_ControlPanel::Widget_ControlPanel(QWidget *parent) : QFrame(parent)
{
    initTiles();
    initConnections();
    initLayout();
    setObjectName(QStringLiteral("widget_controlpanel"));
    m_info->setObjectName(QStringLiteral("info"));
    setAutoFillBackground(true);
}

bool Widget_ControlPanel::tileInEdition(Tile tile, const Settings &settings)
{
    switch (tile) {
    case Tile::Device:
    case Tile::DeviceInfo:
        // Both pages open only from a saved window status.
        return false;
    case Tile::EMap:
    case Tile::LocalPlayback:
    case Tile::LocalRecordSchedule:
    case Tile::AlarmConfig:
        // A single one of these flags is enough to take the four tiles out.
        for (int flag : kEditionFlagsWithoutExtras) {
            if (settings.editionFlag(flag))
                return false;
        }
        return true;
    default:
        return true;
    }
}

std::optional<ViewType> Widget_ControlPanel::pageKind(Tile tile)
{
    return specOf(tile).page;
}

void Widget_ControlPanel::setTileEnabled(Tile which, bool enabled)
{
    // Disabling the tile also disables the icon button and the caption inside it.
    tile(which)->setEnabled(enabled);
}

// Sets tool tips only and leaves the tiles enabled or disabled as they were. The tip of each tile
// concerned is written on every call, so a user with more rights clears what the one before left.
// Null rights clear them all.
void Widget_ControlPanel::describeRights(const LUCurUserRight *rights)
{
    // Function rights by the names the account page gives them.
    const struct
    {
        Tile tile;
        // A member function pointer, so that one loop can ask for a different right in each row.
        bool (LUCurUserRight::*has)() const;
        int rightName;
    } needs[] = {
        {Tile::Log, &LUCurUserRight::hasLogRight, 791},
        {Tile::DeviceInfo, &LUCurUserRight::hasLogRight, 791},
        {Tile::Device, &LUCurUserRight::hasDeviceRight, 798},
        {Tile::Import, &LUCurUserRight::hasGroupRight, 795},
        {Tile::EMap, &LUCurUserRight::hasEmapRight, 796},
        {Tile::LocalRecordSchedule, &LUCurUserRight::hasLocalRecordScheduleRight, 783},
        {Tile::AlarmConfig, &LUCurUserRight::hasAlarmConfigRight, 802},
    };
    for (const auto &need : needs) {
        // The null test must stay in front, as the call through the member pointer needs an
        // object.
        const bool missing = rights && !(rights->*need.has)();
        tile(need.tile)->setToolTip(
            missing ? QStringLiteral("Read only: your account lacks the right \"%1\".")
                          .arg(languageText(need.rightName))
                    : QString());
    }
    // Handled apart from the table because its text names no single right to fill in.
    const bool operatorOnly = rights && !rights->canModifyUser();
    tile(Tile::Account)->setToolTip(
        operatorOnly ? QStringLiteral("Read only: an operator account adds and changes no users.")
                     : QString());
}

void Widget_ControlPanel::showInfo(ToolButton *const button)
{
    // A null button empties the label, and so does a caption that no tile has.
    m_info->setText(button ? infoFor(button->text()) : QString());
}

void Widget_ControlPanel::initTiles()
{
    const Settings &settings = *Service::getSettings();
    for (const TileSpec &spec : kTiles) {
        // The panel must be the parent from the start: it owns even the tile that no layout takes
        // in, and setVisible(true) below would open a tile without a parent as a window of its
        // own.
        auto *tile = new LUToolButton(this);
        tile->setCaption(captionOf(spec));
        tile->setIcon(QIcon(iconPath(QString::fromLatin1(spec.icon))));
        tile->setIconSize(QSize(kTileSide, kTileSide));
        // Only now is the caption's height fitted. During setCaption() the label's minimum and
        // maximum width still differed, so fitCaptionHeight() did nothing.
        tile->setCaptionWidth(kTileSide);
        tile->setVisible(tileInEdition(spec.tile, settings));
        m_tiles[static_cast<int>(spec.tile)] = tile;
    }
    // Text 922 stands here until the mouse first enters a tile with an explanation. The fixed
    // height keeps the layout still when texts of different length follow.
    m_info = new QLabel(languageText(922));
    m_info->setFixedHeight(70);
    if (settings.editionFlag(kOrangeInfoEditionFlag))
        m_info->setStyleSheet(QStringLiteral("Color:rgb(255,153,0)"));
}

void Widget_ControlPanel::initConnections()
{
    for (const TileSpec &spec : kTiles) {
        LUToolButton *tile = m_tiles[static_cast<int>(spec.tile)];
        // A tile without an explanation is left unconnected, so entering it would leave the
        // current text standing.
        if (spec.info != kNoText)
            connect(tile, &LUToolButton::mouseEnter, this, &Widget_ControlPanel::showInfo);
        connect(tile, &LUToolButton::clicked, this, spec.request);
    }
}

void Widget_ControlPanel::initLayout()
{
    m_grid = new QGridLayout;
    m_grid->setVerticalSpacing(30);
    m_grid->setHorizontalSpacing(30);
    for (const TileSpec &spec : kTiles) {
        // Hidden tiles are placed too; the grid gives them no room while they stay hidden.
        if (spec.row != kNotPlaced)
            m_grid->addWidget(m_tiles[static_cast<int>(spec.tile)], spec.row, spec.column);
    }
    m_gridRow = new QHBoxLayout;
    m_gridRow->addLayout(m_grid);
    // The stretch takes the spare width and keeps the tiles at the left.
    m_gridRow->addStretch();
    m_gridRow->setContentsMargins(30, 30, 30, 30);

    m_mainLayout = new QVBoxLayout;
    m_mainLayout->addLayout(m_gridRow);
    // Takes the spare height, which holds the grid at the top and the information label at the
    // bottom.
    m_mainLayout->addStretch();
    m_mainLayout->addWidget(m_info);
    m_mainLayout->setContentsMargins(35, 0, 35, 35);
    // Gives the panel the nested layouts and makes it the parent of m_info, which was created
    // without one.
    setLayout(m_mainLayout);
}
