#pragma once

#include <QPointer>
#include <QString>
#include <QWidget>

// The kinds of tab pages, numbered as the window status file stores them.
enum class ViewType : int {
    ControlPanel = 0,
    MainView = 1,
    Playback = 2,
    Import = 3,
    Log = 4,
    Account = 5,
    Device = 6,
    File = 7,
    EMap = 8,
    LocalPlayback = 9,
    LocalRecordSchedule = 10,
    AlarmConfig = 11,
    DeviceInfo = 12,
};

// Object names by which the windows, the style sheet and the page lookups
// recognise pages. The alarm list is no page kind of its own: it is the
// status bar's dock, shown as a tab only while the user wants it so.
namespace PageName {
inline const QString ControlPanel = QStringLiteral("controlpanel");
inline const QString AlarmList = QStringLiteral("alarm");
QString of(ViewType kind);
} // namespace PageName

// What every tab page offers the windows that show it. A page is a QWidget
// that also derives from TabPage; its object name is PageName::of its kind.
// The windows ask only this interface, so they need no page class.
class TabPage
{
public:
    virtual ~TabPage();

    virtual ViewType viewType() const = 0;
    // True while closing the page would cut off something the user is
    // watching: live video open, a playback playing.
    virtual bool isBusy() const = 0;
    // Ends what makes the page busy; called before a busy page is deleted.
    virtual void stop() = 0;
    // Closes what the page pops up over other windows (the map's live-video
    // popup); a close attempt of the client does it even when the user then
    // keeps the client running.
    virtual void closePopups() {}

    // The window whose tab shows the page; it follows the page when the
    // page is dragged into another window. Null once that window is gone.
    QWidget *hostWindow() const { return m_hostWindow; }
    void setHostWindow(QWidget *window) { m_hostWindow = window; }

protected:
    // A page is created in the window that first shows it.
    explicit TabPage(QWidget *hostWindow = nullptr) : m_hostWindow(hostWindow) {}

private:
    QPointer<QWidget> m_hostWindow;
};

// The page interface of a widget, or null for a widget that is none (the
// alarm list's dock).
TabPage *tabPageOf(QWidget *widget);
