#pragma once

#include "paramwidgets.h"

#include <QList>
#include <QPushButton>
#include <QWidget>

#include <array>

class QBoxLayout;
class QGridLayout;
class QLayout;

// A numbered toggle button of a RecScheduleBox: it only reports the press
// as the user's edit; the box toggles it (so a drag across several works).
class DragPushButton : public QPushButton, public Status
{
    Q_OBJECT
public:
    explicit DragPushButton(QWidget *parent = nullptr);

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
};

// A row, or a grid of rows of eight, of numbered toggle buttons behind a
// select-all button: channels, hours or other numbered items. A click
// toggles one, a drag toggles each button it enters once; the page reads
// and writes the selection as masks of 32-bit words. With the limit on, at
// most four can be checked. Code that toggles reports no edit.
class RecScheduleBox : public QWidget
{
    Q_OBJECT
public:
    static constexpr int MaskWords = 8;
    static constexpr int MaxButtons = MaskWords * 32;
    static constexpr int Limit = 4;
    using Mask = std::array<quint32, MaskWords>;

    RecScheduleBox(QWidget *parent, int count, bool gridMode);
    ~RecScheduleBox() override;

    void setButtonCount(int count);
    void setFirstNumber(int first);
    void setButtonSize(int width, int height);
    void setButtonStyleSheet(const QString &styleSheet);
    void setAllButtonText(const QString &text);
    void setAllButtonWidth(int width);
    void hideAllButton();

    const Mask &checkedMask();
    void setCheckedBits(const Mask &words);
    void setCheckedMask(int mask);
    int checkedCount() const;
    void syncAllButton();

    void setSelectionLimited(bool on) { m_limited = on; }
    bool selectionLimited() const { return m_limited; }
    void applySelectionLimit();
    void limitSelection(int state);

    // The button under a point of the box, or -1.
    int buttonAt(const QPoint &point) const;

    int buttonCount() const { return m_count; }
    DragPushButton *button(int i) const { return i >= 0 && i < m_count ? m_buttons[i] : nullptr; }
    PushButton *allButton() const { return m_all; }
    QWidget *buttonArea() const { return m_area; }

public slots:
    void setAllButtonChecked(bool checked);

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    // A press or a drag entering the button: disabled buttons and the
    // limit are obeyed alike.
    void toggleByUser(int index);
    void enableUnchecked(bool enabled);
    DragPushButton *newButton(int i, QWidget *parent);
    void keepSizesUnderStyle();

    bool m_limited = false;
    QWidget *m_area;
    QList<DragPushButton *> m_buttons;
    PushButton *m_all;
    QLayout *m_areaLayout = nullptr;
    int m_width = -1;
    int m_height = -1;
    int m_allWidth = -1;
    QString m_styleSheet;
    int m_count = 0;
    int m_first = 0;
    int m_last = -1;
    bool m_dragging = false;
    bool m_grid = false;
    Mask m_mask{};
};
