/*
 * Turns user edits in form controls into a ParamChangedEventType for the page that holds them.
 * Each control connects its own change signal to a slot, which asks the shared PageEditState
 * whether the page is ready and then calls reportEdit to climb the parents. Check boxes and time
 * edits also keep a hover or focus flag in that state, as a second condition. The row helpers move
 * list choices between combo boxes and raw bytes.
 */
#include "paramwidgets.h"

#include "pageeditstate.h"

#include "core/languagetable.h"

#include <QCoreApplication>
#include <QToolTip>
#include <QWheelEvent>

namespace RemoteConfig {

namespace {

const QLatin1String PageName("pageWidget");
const QLatin1String WindowName("remotesetWidget");
// The parent and the nine widgets above it.
constexpr int MaxLevels = 10;

bool ready()
{
    return PageEditState::active().paramPageReady;
}

} // namespace

// Climbs from the parent, level 0, up to level 9, so the control itself is never taken for the
// page. paramPageReady is not tested here; the control slots test it before calling.
void reportEdit(QWidget *control)
{
    QWidget *w = control ? control->parentWidget() : nullptr;
    for (int level = 0; w && level < MaxLevels; ++level, w = w->parentWidget()) {
        if (w->objectName() == WindowName)
            return;
        if (w->objectName() == PageName) {
            QCoreApplication::postEvent(w, new QEvent(ParamChangedEventType));
            return;
        }
    }
}

QStringList languageTexts(std::initializer_list<int> ids)
{
    QStringList out;
    for (int id : ids)
        out << languageText(id);
    return out;
}

void fillTexts(QComboBox *box, std::initializer_list<int> ids)
{
    box->clear();
    for (int id : ids)
        box->addItem(languageText(id));
    box->setCurrentIndex(0);
}

void showRow(QComboBox *box, int row)
{
    // With 3 items, row 5 gives index -1; storeRow then skips its write and the stored 5 survives.
    box->setCurrentIndex(row >= 0 && row < box->count() ? row : -1);
}

void storeRow(const QComboBox *box, QByteArray *bytes, int at)
{
    // The offset must lie inside bytes, and the row must fit in one byte.
    if (box->currentIndex() >= 0)
        (*bytes)[at] = char(box->currentIndex());
}

} // namespace RemoteConfig

using RemoteConfig::PageEditState;

ComboBox::ComboBox(QWidget *parent) : LuComboBox(parent)
{
    // activated fires only for a user's choice, even of the same row again, so the setCurrentIndex
    // in showRow reports nothing.
    connect(this, qOverload<int>(&QComboBox::activated), this, &ComboBox::doCurrentIndexChanged);
}

void ComboBox::doCurrentIndexChanged(int)
{
    if (RemoteConfig::ready())
        RemoteConfig::reportEdit(this);
}

void ComboBox::wheelEvent(QWheelEvent *event)
{
    event->accept();
}

CheckBox::CheckBox(QWidget *parent) : QCheckBox(parent)
{
    connect(this, &QCheckBox::clicked, this, &CheckBox::doClicked);
}

void CheckBox::doClicked()
{
    // A keyboard toggle or the page's own click() happens with the pointer
    // elsewhere: only a click with the mouse is the user's edit.
    if (RemoteConfig::ready() && PageEditState::active().checkBoxHovered)
        RemoteConfig::reportEdit(this);
}

bool CheckBox::event(QEvent *event)
{
    if (event->type() == QEvent::Enter)
        PageEditState::active().checkBoxHovered = true;
    else if (event->type() == QEvent::Leave)
        PageEditState::active().checkBoxHovered = false;
    return QCheckBox::event(event);
}

GroupBox::GroupBox(QWidget *parent) : QGroupBox(parent)
{
    setCheckable(true);
    connect(this, &QGroupBox::clicked, this, &GroupBox::doGroupClicked);
}

void GroupBox::doGroupClicked()
{
    if (RemoteConfig::ready())
        RemoteConfig::reportEdit(this);
}

DateEdit::DateEdit(QWidget *parent) : QDateEdit(parent)
{
    // dateChanged also fires when code sets the date, so the ready flag alone keeps loading quiet.
    connect(this, &QDateEdit::dateChanged, this, &DateEdit::doDateChange);
}

void DateEdit::doDateChange()
{
    if (RemoteConfig::ready())
        RemoteConfig::reportEdit(this);
}

TimeEdit::TimeEdit(QWidget *parent) : QTimeEdit(parent)
{
    connect(this, &QTimeEdit::timeChanged, this, &TimeEdit::doTimeChanged);
}

void TimeEdit::doTimeChanged()
{
    // timeChanged also fires for setTime, so a change counts only while the focus flag is set.
    if (RemoteConfig::ready() && PageEditState::active().timeEditFocused)
        RemoteConfig::reportEdit(this);
}

bool TimeEdit::event(QEvent *event)
{
    if (event->type() == QEvent::FocusIn)
        PageEditState::active().timeEditFocused = true;
    else if (event->type() == QEvent::FocusOut)
        PageEditState::active().timeEditFocused = false;
    return QTimeEdit::event(event);
}

PushButton::PushButton(QWidget *parent) : QPushButton(parent)
{
    connect(this, &QPushButton::clicked, this, &PushButton::doClickPushButton);
}

void PushButton::doClickPushButton()
{
    if (RemoteConfig::ready())
        RemoteConfig::reportEdit(this);
}

SliderBar::SliderBar(QWidget *parent) : QSlider(parent)
{
    // valueChanged also comes from setValue; as with dates, the ready flag is the only filter.
    connect(this, &QSlider::valueChanged, this, &SliderBar::OnValueChanged);
}

void SliderBar::OnValueChanged()
{
    if (RemoteConfig::ready())
        RemoteConfig::reportEdit(this);
}

LineEdit::LineEdit(QWidget *parent, int maxBytes) : QLineEdit(parent), m_maxBytes(maxBytes)
{
    // textEdited is not sent for setText, so text set by code is not cut to the limit.
    connect(this, &QLineEdit::textEdited, this, &LineEdit::doTextChanged);
}

void LineEdit::doTextChanged()
{
    if (text().toUtf8().size() > m_maxBytes) {
        QToolTip::showText(mapToGlobal(QPoint(width(), -height())),
                           languageText(221) + QLatin1Char(' ') + QString::number(m_maxBytes) +
                               QLatin1Char(' ') + languageText(222),
                           this);
        // Characters before the cursor go, as typing them back out would,
        // all in one step so that a long paste costs one edit.
        QString value = text();
        int cursor = cursorPosition();
        qsizetype excess = value.toUtf8().size() - m_maxBytes;
        int from = cursor;
        // With limit 8, text abcdefghij and the cursor at 5, the excess is 2: from moves to 3, d
        // and e go, and abcfghij remains.
        while (excess > 0 && from > 0) {
            int step = 1;
            // A surrogate pair is one character of 4 UTF-8 bytes; removing half of it would leave
            // invalid text.
            if (from >= 2 && value.at(from - 1).isLowSurrogate() &&
                value.at(from - 2).isHighSurrogate())
                step = 2;
            excess -= value.mid(from - step, step).toUtf8().size();
            from -= step;
        }
        value.remove(from, cursor - from);
        cursor = from;
        // A cursor at the start leaves only the end to cut.
        while (value.toUtf8().size() > m_maxBytes)
            value.chop(1);
        const QSignalBlocker quiet(this);
        setText(value);
        // setText moves the cursor to the end, so it is put back where the cut began.
        setCursorPosition(qMin(cursor, int(value.size())));
    }
    if (RemoteConfig::ready())
        RemoteConfig::reportEdit(this);
}
