#pragma once

// The frame of the video-analytics rule pages: one rule record per
// channel (read all at once, edited one channel at a time in memory,
// written all on Save), the function's switch and alarm linkage, the rule
// settings, a live preview of the shown channel with the rules drawn over
// it, and a copy of the shown channel to others. The function runs on one
// channel: Save switches it off on every other channel. Each page adds its
// editor of shapes.

#include "analyticsrule.h"
#include "ruleeditor.h"

#include "remoteconfig/framework/channelpicker.h"
#include "remoteconfig/framework/pagepreview.h"
#include "remoteconfig/framework/paramdlg.h"
#include "remoteconfig/framework/previewoverlay.h"

#include <QPointer>

#include <vector>

class CheckBox;
class ComboBox;
class GroupBox;
class QGridLayout;
class QPainter;
class QPushButton;
class QVBoxLayout;
class RecScheduleBox;

class AnalyticsRulePage : public ParamDlg
{
    Q_OBJECT
public:
    AnalyticsRulePage(QWidget *parent, AnalyticsRule::Function function, int infoText);
    ~AnalyticsRulePage() override;

    void initPage() override;
    int getParam() override;
    int getDefaultParam() override;
    int setParam() override;
    void startPreview() override;
    void stopPreview() override;

    // Paints the shown channel's rules (the player's draw callback); no
    // rule is drawn before the first successful read. The shapes are drawn
    // into an overlay when what they show changes, and the overlay over
    // every picture.
    void drawRules(QPainter *painter);
    const PreviewOverlay &overlay() const { return m_overlay; }

    const std::vector<AnalyticsRuleRecord> &records() const { return m_records; }
    AnalyticsRule::Function function() const { return m_function; }
    QWidget *previewWidget() const { return m_preview; }
    const PagePreview &preview() const { return m_player; }
    CopyWidget *copyDialog() const { return m_picker->copyDialog(); }
    int shownChannel() const { return m_shown; }
    int emptyValue() const { return m_empty; }
    quint8 switchMask() const { return m_switchMask; }
    quint8 directionByte() const { return m_directionByte; }

public slots:
    void OnComboChannelChanged(int index);
    void OnComboRuleNumberChanged(int rule);
    void OnComboRuleSwitchChanged(int value);
    void OnComboRuleTypeChanged(int value);
    void OnComboTwoWayChanged(int value);
    void OnClickBtnCopy();
    void OnClickCopyButtonOk(quint64 ticked);
    void OnClickBtnClear();
    void OnClickBtnDelete();
    void OnClickBtnAlarmSet();
    void OnClickBtnRuleSet();
    void OnChkRecordStatusChange();

protected:
    // The editor of the page's shapes.
    virtual void loadShapes(const AnalyticsRuleRecord &record) = 0;
    virtual void storeShapes(AnalyticsRuleRecord &record) = 0;
    virtual RuleEditing::Step mousePress(QPoint p) = 0;
    virtual RuleEditing::Step mouseMove(QPoint p) = 0;
    virtual RuleEditing::Step mouseRelease() = 0;
    virtual void clearShapes() = 0;
    virtual void deleteShape() {}
    virtual void paintShapes(QPainter &painter) = 0;
    // Appends to the overlay's key everything paintShapes draws from.
    virtual void appendShapesKey(QByteArray &key) const = 0;
    // What follows the pointer, drawn over the overlay on every picture.
    virtual void paintBand(QPainter &) {}
    virtual void ruleChosen(int) {}
    // A rule's type changed from the combo (its bit is already set).
    virtual void typeChanged(int, int) {}
    // Whether every channel's shapes may be saved; the page has told the
    // user when not.
    virtual bool shapesSavable() { return true; }
    // Whether the rule type is stored (the line pages) or only shown.
    virtual bool storesType() const { return false; }
    // The rule settings' direction combo holds a two-way switch (one bit
    // per rule) instead of a two-bit direction.
    virtual bool twoWayDirection() const { return false; }
    virtual QStringList directionItems() const = 0;
    // The direction combo is offered only for rules of type 0.
    virtual bool directionFollowsType() const { return true; }

    bool eventFilter(QObject *watched, QEvent *event) override;

    int currentRule() const;
    void reportMouseEdit();
    void requestRepaint();
    void applyStep(const RuleEditing::Step &step);
    QSize windowSize() const { return m_window; }
    ComboBox *ruleTypeCombo() const { return m_ruleType; }
    ComboBox *directionCombo() const { return m_direction; }
    QWidget *directionLabel() const { return m_directionLabel; }
    QWidget *ruleTypeLabel() const { return m_ruleTypeLabel; }
    ComboBox *list5Combo() const { return m_list5; }
    QGridLayout *ruleGrid() const { return m_ruleGrid; }
    AnalyticsRuleRecord *shownRecord() { return recordOf(m_shown); }
    QPushButton *deleteButton() const { return m_delete; }
    quint8 typeMask() const { return m_typeMask; }
    void setTypeBit(int rule, bool on);
    bool loaded() const { return m_loaded; }

private:
    void buildWidgets(int infoText);
    int query();
    void showChannel();
    void storeChannel(bool clearOthers);
    void setPreviewRunning(bool running);
    AnalyticsRuleRecord *recordOf(int channel);
    int outputCount() const;

    AnalyticsRule::Function m_function;
    AnalyticsRule::Layout m_layout;
    std::vector<AnalyticsRuleRecord> m_records;
    int m_shown = -1;
    int m_empty = -1;
    bool m_loaded = false;
    bool m_editReported = false;
    QSize m_window{375, 300};
    quint8 m_switchMask = 0;
    quint8 m_typeMask = 0;
    quint8 m_directionByte = 0;
    PagePreview m_player;
    PreviewOverlay m_overlay;
    RemoteConfig::ChannelPicker *m_picker = nullptr;

    GroupBox *m_main;
    ComboBox *m_channel;
    QWidget *m_channelLabel;
    QPushButton *m_copyButton;
    QPushButton *m_alarmButton;
    QPushButton *m_ruleButton;
    QWidget *m_alarmGroup;
    QWidget *m_ruleGroup;
    QVBoxLayout *m_leftColumn;
    ComboBox *m_list1;
    ComboBox *m_list2;
    ComboBox *m_list3;
    ComboBox *m_list4;
    ComboBox *m_list5;
    QWidget *m_list2Label;
    QWidget *m_list4Label;
    QWidget *m_list5Label;
    ComboBox *m_outputCombo;
    RecScheduleBox *m_outputRow;
    CheckBox *m_switch1469;
    CheckBox *m_switch1475;
    CheckBox *m_switch1476;
    CheckBox *m_switch1472;
    RecScheduleBox *m_recordRow;
    ComboBox *m_ruleNumber;
    ComboBox *m_ruleSwitch;
    ComboBox *m_ruleType;
    QWidget *m_ruleTypeLabel;
    ComboBox *m_direction;
    QWidget *m_directionLabel;
    QGridLayout *m_ruleGrid = nullptr;
    QWidget *m_preview;
    QPushButton *m_clear;
    QPushButton *m_delete;
};
