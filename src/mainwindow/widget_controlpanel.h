#pragma once

#include "widgets/tabpage.h"

#include <QFrame>

#include <array>
#include <optional>

class LUToolButton;
class QGridLayout;
class QHBoxLayout;
class LUCurUserRight;
class QLabel;
class QVBoxLayout;
class Settings;
class ToolButton;

// The home page of the client: one large tile per function page and an
// information line that explains the tile under the mouse. A tile only
// emits its request; the main window opens or shows the page.
class Widget_ControlPanel : public QFrame
{
    Q_OBJECT
public:
    // The tiles in the order the panel builds and connects them.
    enum class Tile : int {
        MainView,
        Playback,
        Log,
        Account,
        Device,
        System,
        Import,
        File,
        EMap,
        LocalPlayback,
        LocalRecordSchedule,
        AlarmConfig,
        DeviceInfo,
    };
    static constexpr int TileCount = 13;

    explicit Widget_ControlPanel(QWidget *parent = nullptr);

    // Whether the edition of the settings record shows the tile at all.
    static bool tileInEdition(Tile tile, const Settings &settings);
    // The page a tile asks for; none for the system tile, which opens the
    // remote configuration rather than a page.
    static std::optional<ViewType> pageKind(Tile tile);

    // A tile whose page the client cannot open yet stays in its place but
    // cannot be clicked. Tiles start enabled; the main window disables those
    // whose page kind it cannot build.
    void setTileEnabled(Tile tile, bool enabled);
    // The pages still open without a function right (they show and refuse
    // what needs it); the tile's tool tip names the right the logged-in
    // user lacks, so he knows before he tries. Null rights: nobody.
    void describeRights(const LUCurUserRight *rights);

    LUToolButton *tile(Tile tile) const { return m_tiles[static_cast<int>(tile)]; }
    QLabel *infoLabel() const { return m_info; }

signals:
    void mainviewRequest();
    void playbackRequest();
    void logRequest();
    void accountRequest();
    void deviceRequest();
    void systemRequest();
    void importRequest();
    void fileRequest();
    void eMapRequest();
    void localPlayBackRequest();
    void localRecordScheduleReq();
    void AlarmConfigReq();
    void GetDevInfoReq();

public slots:
    // Shows the explanation of the hovered tile; it stays when the mouse
    // leaves, so the line always tells about the last tile looked at.
    void showInfo(ToolButton *const button);

private:
    void initTiles();
    void initConnections();
    void initLayout();

    QVBoxLayout *m_mainLayout = nullptr;
    QGridLayout *m_grid = nullptr;
    QHBoxLayout *m_gridRow = nullptr;
    QLabel *m_info = nullptr;
    std::array<LUToolButton *, TileCount> m_tiles{};
};
