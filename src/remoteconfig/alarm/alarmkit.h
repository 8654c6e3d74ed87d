#pragma once

// The sensors of the device's alarm kit (parameter 595, one 424-byte
// record per sensor): a table of the sensors and, opened from a row's last
// cell, the editor of the sensor's kind: the name of a shock sensor, the
// week of a siren, the link of a door, PIR or remote sensor. Save writes
// every record back in one request; the number and order of the records
// never change. The window never offers the page: it is reached through
// its creation slot.

#include "remoteconfig/framework/paramdlg.h"

#include <QFrame>
#include <QList>

#include <array>

class CheckBox;
class ComboBox;
class GroupBox;
class LineEdit;
class QLineEdit;
class QPushButton;
class QTableWidget;
class QTableWidgetItem;
class RecScheduleBox;

namespace AlarmKitNames {
// Latin-1, at most 24 bytes: false for longer or unencodable names.
bool fits(const QString &name);
// The name field: up to its first zero, at most 24 bytes.
QString read(const QByteArray &record);
// The name, zero-filled over the 24 bytes.
void write(QByteArray *record, const QString &name);
} // namespace AlarmKitNames

// The sensor table with the kit's two values.
class AlarmKitMain : public ParamDlg
{
    Q_OBJECT
public:
    explicit AlarmKitMain(QWidget *parent = nullptr);
    void initPage() override;
    int getParam() override { return 0; }
    int getDefaultParam() override { return 0; }
    int setParam() override { return 0; }
    void setRecords(const QList<QByteArray> *records);
    // The user's choices into the records: combos A and B into every
    // record once chosen, each row's box into its record's byte 31.
    void storeInto(QList<QByteArray> *records) const;

    QTableWidget *table() const { return m_table; }
    ComboBox *comboA() const { return m_a; }
    ComboBox *comboB() const { return m_b; }

protected:
    void customEvent(QEvent *) override {}

private:
    ComboBox *m_a;
    ComboBox *m_b;
    QTableWidget *m_table;
    bool m_chosenA = false;
    bool m_chosenB = false;
};

// The shock sensor's editor: the name.
class AlarmKitSub1 : public QWidget
{
    Q_OBJECT
public:
    explicit AlarmKitSub1(QWidget *parent = nullptr);
    void setName(const QString &name);
    QString name() const;
    QLineEdit *nameEdit() const { return m_edit; }

private:
    QLineEdit *m_edit;
};

// The siren's week: seven rows of 48 half-hour slots, toggled by dragging
// rectangles with the left button. Row 7 of the block is kept as set.
class AlarmKitSub2 : public QFrame
{
    Q_OBJECT
public:
    static constexpr int BlockSize = 384;
    explicit AlarmKitSub2(QWidget *parent = nullptr);
    void setSchedule(const QByteArray &block);
    QByteArray schedule() const { return m_block; }
    float cellWidth() const { return m_cellW; }
    float cellHeight() const { return m_cellH; }

protected:
    void resizeEvent(QResizeEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    void toggle();

    QByteArray m_block;
    float m_cellW = 0;
    float m_cellH = 0;
    bool m_dragging = false;
    QPointF m_start;
    QPointF m_current;
};

// The link editor of door, PIR and remote sensors.
class AlarmKitSub3 : public ParamDlg
{
    Q_OBJECT
public:
    static constexpr int LinkSize = 24;
    explicit AlarmKitSub3(QWidget *parent = nullptr);
    void initPage() override;
    int getParam() override { return 0; }
    int getDefaultParam() override { return 0; }
    int setParam() override { return 0; }
    void setName(const QString &name);
    QString name() const;
    void setLinkBlock(const QByteArray &block);
    // The block from the controls; false (and the block as loaded) when
    // the code is no number of 0 to 65535.
    bool linkBlock(QByteArray *block) const;
    void fillSirenList(const QList<QByteArray> *records);

    QLineEdit *nameEdit() const;
    QLineEdit *codeEdit() const;
    ComboBox *sirenCombo() const { return m_siren; }
    RecScheduleBox *channelBox() const { return m_channels; }

protected:
    void customEvent(QEvent *) override {}

private:
    QByteArray m_block = QByteArray(LinkSize, '\0');
    LineEdit *m_name;
    LineEdit *m_code;
    ComboBox *m_time;
    CheckBox *m_sirenOn;
    ComboBox *m_siren;
    CheckBox *m_check1475;
    CheckBox *m_check1476;
    CheckBox *m_check1998;
    GroupBox *m_record;
    RecScheduleBox *m_channels;
};

class AlarmKit : public ParamDlg
{
    Q_OBJECT
public:
    static constexpr int PageIndex = 43;
    static constexpr int RecordSize = 424;
    enum View { Table = 0, Shock = 1, Siren = 2, Link = 3 };

    explicit AlarmKit(QWidget *parent = nullptr);

    void initPage() override;
    int getParam() override;
    int getDefaultParam() override { return 0; }
    int setParam() override;
    void showView(int view, int index);

    const QList<QByteArray> &records() const { return m_records; }
    int shownView() const { return m_view; }
    int openRecord() const { return m_open; }
    AlarmKitMain *mainView() const { return m_main; }
    AlarmKitSub1 *shockEditor() const { return m_sub1; }
    AlarmKitSub2 *sirenEditor() const { return m_sub2; }
    AlarmKitSub3 *linkEditor() const { return m_sub3; }
    QPushButton *exitButton() const { return m_exit; }

    static void recordCallback(const void *element, void *user);

public slots:
    void OnCellClicked(int row, int column);
    void OnBtnExitClicked();

private:
    // The open editor into its record; false when the editor's values are
    // refused (the record is left as it was).
    bool writeBack();
    void refresh();

    QList<QByteArray> m_records;
    int m_view = Table;
    int m_open = 0;
    bool m_loaded = false;
    AlarmKitMain *m_main;
    AlarmKitSub1 *m_sub1;
    AlarmKitSub2 *m_sub2;
    AlarmKitSub3 *m_sub3;
    QPushButton *m_exit;
};
