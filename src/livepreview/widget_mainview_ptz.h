#pragma once

#include "widgets/widget_dialogbase.h"

#include <QHash>
#include <QTimer>

class LuComboBox;
class QPushButton;
class QSlider;
class QStackedWidget;
class QTableWidget;
class QToolButton;

// The pan-tilt-zoom panel: directions, auto scan, zoom, focus, iris, speed,
// presets and cruise, each turned into one of three requests; the receiver
// sends them for the selected window and reports failures. It holds no
// channel. Edition flag 18 gives the compact layout (combo boxes) in place
// of the tabbed one (a preset table and a cruise page). Its third page is a
// local patrol editor that sends nothing.
class Widget_MainView_PTZ : public Widget_DialogBase
{
    Q_OBJECT
public:
    static constexpr int PresetCount = 255;
    static constexpr int PatrolPaths = 16;
    static constexpr int PresetSet = 91;
    static constexpr int PresetClear = 92;
    static constexpr int PresetCall = 93;
    static constexpr int AutoScan = 21;

    explicit Widget_MainView_PTZ(QWidget *parent = nullptr);
    ~Widget_MainView_PTZ() override;

    void setControlEnabled(bool enabled) { m_controlEnabled = enabled; }
    bool controlEnabled() const { return m_controlEnabled; }
    void markPresetSet();
    void clearPresetMark();
    bool isCompact() const { return m_compact; }
    // Built-in points of the camera, which a set must not overwrite.
    static bool builtInPreset(int index);
    // Auto scan's next click starts a scan; one flag for every panel.
    static bool autoScanIdle();
    static void resetAutoScan();

    QPushButton *button(const QString &objectName) const;
    QToolButton *toolButton(const QString &objectName) const;
    QSlider *speedSlider() const { return m_slider; }
    QTableWidget *presetTable() const { return m_presetTable; }
    QTableWidget *patrolTable() const { return m_patrolTable; }
    LuComboBox *presetCombo() const { return m_presetCombo; }
    LuComboBox *patrolBox() const { return m_patrolBox; }
    QStackedWidget *pages() const { return m_pages; }
    // The patrol operations behind the page's cells and buttons.
    void addPatrolPoint(int row);
    void editPatrolPoint(int row);
    void clearPatrolPoints();
    int patrolPointCount() const;

signals:
    void ptzNormalCtrlReq(quint32 command, quint32 action, quint32 speed);
    void ptzPresetCtrlReq(quint32 preset, quint32 command);
    void ptzCruiseCtrlReq(quint32 action, quint32 cruise);

public slots:
    void slot_1();
    void slot_2();
    void slot_3();
    void slot_4();
    void slot_5();
    void startOrStopAutoScan();
    void presetedit();
    void presetPlay();
    void presetDelete();
    void patternplay();
    void patternstop();
    void patternedit() {}
    void patternvideo() {}
    void msearch() {}
    void mlight();
    void mwiper();
    void timerlightDone();
    void timerwiperDone();
    void patrolitemopen(int row, int column);
    void patroleditrow();
    void patrolPlayOrStop() {}
    void patrolboxchanged(int index);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void buildPads(class QHBoxLayout *row);
    QWidget *buildPresetPage();
    QWidget *buildCruisePage();
    QWidget *buildPatrolPage();
    void hideForLayout();
    int presetIndex() const;
    bool confirmClearPreset();
    void writePatrolRow(int row, const QString &preset, const QString &interval,
                        const QString &speed);
    void setDeleteIcon(int row, bool on);
    void focusLastPoint();

    bool m_lightActive = false;
    bool m_wiperActive = false;
    bool m_lightPhase = false;
    bool m_wiperPhase = false;
    QTimer m_lightTimer;
    QTimer m_wiperTimer;
    bool m_controlEnabled = true;
    bool m_compact;
    QHash<QObject *, int> m_codes;
    QSlider *m_slider = nullptr;
    QStackedWidget *m_pages = nullptr;
    QTableWidget *m_presetTable = nullptr;
    QTableWidget *m_patrolTable = nullptr;
    LuComboBox *m_presetCombo = nullptr;
    LuComboBox *m_cruiseCombo = nullptr;
    LuComboBox *m_patrolBox = nullptr;
};
