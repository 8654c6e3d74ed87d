#pragma once

// The edit controls every remote configuration page builds its forms from.
// Each reports a user edit to its page (ParamChangedEventType) while the
// active edit state says the shown page holds device values; values a page
// writes into its controls while loading are never reported.

#include "widgets/lucombobox.h"

#include <QCheckBox>
#include <QDateEdit>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QSlider>
#include <QTimeEdit>

#include <initializer_list>

namespace RemoteConfig {

// Posts ParamChangedEventType to the control's page: its parent when that is
// named "pageWidget", else the first such ancestor among the parent and the
// nine widgets above it, stopping at the window ("remotesetWidget").
// Nothing while the active state's paramPageReady is clear.
void reportEdit(QWidget *control);

} // namespace RemoteConfig

// Marks a class as a page edit control.
class Status
{
};

class ComboBox : public LuComboBox, public Status
{
    Q_OBJECT
public:
    explicit ComboBox(QWidget *parent = nullptr);

public slots:
    void doCurrentIndexChanged(int index);

protected:
    // The wheel never changes the choice, nor scrolls the page under it.
    void wheelEvent(QWheelEvent *event) override;
};

class CheckBox : public QCheckBox, public Status
{
    Q_OBJECT
public:
    explicit CheckBox(QWidget *parent = nullptr);

public slots:
    void doClicked();

protected:
    bool event(QEvent *event) override;
};

class GroupBox : public QGroupBox, public Status
{
    Q_OBJECT
public:
    explicit GroupBox(QWidget *parent = nullptr);

public slots:
    void doGroupClicked();
};

class DateEdit : public QDateEdit, public Status
{
    Q_OBJECT
public:
    explicit DateEdit(QWidget *parent = nullptr);

public slots:
    void doDateChange();
};

class TimeEdit : public QTimeEdit, public Status
{
    Q_OBJECT
public:
    explicit TimeEdit(QWidget *parent = nullptr);

public slots:
    void doTimeChanged();

protected:
    bool event(QEvent *event) override;
};

class PushButton : public QPushButton, public Status
{
    Q_OBJECT
public:
    explicit PushButton(QWidget *parent = nullptr);

public slots:
    void doClickPushButton();
};

class SliderBar : public QSlider, public Status
{
    Q_OBJECT
public:
    explicit SliderBar(QWidget *parent = nullptr);

public slots:
    void OnValueChanged();
};

// A line edit whose text holds at most maxBytes bytes of UTF-8: a user edit
// beyond the limit loses characters before the cursor until it fits, and a
// tool tip names the limit.
class LineEdit : public QLineEdit, public Status
{
    Q_OBJECT
public:
    LineEdit(QWidget *parent, int maxBytes);

    void setMaxBytes(int maxBytes) { m_maxBytes = maxBytes; }
    int maxBytes() const { return m_maxBytes; }

public slots:
    void doTextChanged();

private:
    int m_maxBytes;
};

namespace RemoteConfig {

// A control of a form row: named (the tests and the window find it by its
// name) and width x 23 pixels, the height of every row.
template <typename Control> Control *formControl(Control *control, const QString &name, int width)
{
    control->setObjectName(name);
    control->setFixedSize(width, 23);
    return control;
}

inline ComboBox *formCombo(const QString &name, int width)
{
    return formControl(new ComboBox, name, width);
}

inline LineEdit *formEdit(const QString &name, int maxBytes, int width)
{
    return formControl(new LineEdit(nullptr, maxBytes), name, width);
}

// Language texts, in order.
QStringList languageTexts(std::initializer_list<int> ids);
// The items of a list from language texts, the first chosen.
void fillTexts(QComboBox *box, std::initializer_list<int> ids);
// Shows a stored row; a value beyond the items shows none, and the byte
// then goes back as read.
void showRow(QComboBox *box, int row);
// The chosen row into bytes[at]; with none chosen the byte stays as read.
void storeRow(const QComboBox *box, QByteArray *bytes, int at);

// A named check box under a text, as wide as the text.
inline CheckBox *formCheck(const QString &name, const QString &text, QWidget *parent = nullptr)
{
    auto *box = new CheckBox(parent);
    box->setObjectName(name);
    box->setText(text);
    return box;
}

} // namespace RemoteConfig
