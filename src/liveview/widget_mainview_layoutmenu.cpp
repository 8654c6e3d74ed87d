/*
 * Builds a popup grid of split-layout buttons from a fixed table. A table position serves as grid
 * cell, button index and the value that currentIndexChanged emits, so the table's order is part of
 * the contract with whoever receives the signal. The popup stores no selection.
 */
#include "widget_mainview_layoutmenu.h"

#include "core/iconpath.h"
#include "core/languagetable.h"

#include <QGridLayout>
#include <QToolButton>

namespace {

struct Entry
{
    // Used as the button text only when textId is 0.
    const char *formText;
    int textId; // 0: the two variant layouts keep their window count
    const char *icon;
};

// In catalogue order; the text is the layout's window count.
constexpr Entry Entries[Widget_MainView_LayoutMenu::LayoutCount] = {
    {"1", 1602, "mainview-fullscreen_2"}, {"4", 1603, "mainview-layout4_2"},
    {"6", 1604, "mainview-layout6"},      {"8", 1605, "mainview-layout8"},
    {"9", 1606, "mainview-layout9"},      {"10", 1607, "mainview-layout10"},
    {"10", 0, "mainview-layout10-1"},     {"13", 1608, "mainview-layout13"},
    {"13", 0, "mainview-layout13-1"},     {"14", 1609, "mainview-layout14"},
    {"16", 1610, "mainview-layout16"},    {"17", 1611, "mainview-layout17"},
    {"19", 1612, "mainview-layout19"},    {"22", 1613, "mainview-layout22"},
    {"25", 1614, "mainview-layout25"},    {"32", 1615, "mainview-layout32"},
    {"64", 1616, "mainview-layout64"},    {"128", 1617, "mainview-layout128"},
};

} // namespace

Widget_MainView_LayoutMenu::Widget_MainView_LayoutMenu(QWidget *parent) : QFrame(parent)
{
    setFixedSize(MenuWidth, MenuHeight);
    auto *grid = new QGridLayout(this);
    grid->setSpacing(0);
    grid->setContentsMargins(0, 0, 0, 0);
    // Fills row by row: index 8 lands in row 8 / 6 = 1, column 8 % 6 = 2.
    for (int i = 0; i < LayoutCount; ++i) {
        auto *button = new QToolButton(this);
        button->setIconSize(QSize(24, 24));
        button->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
        button->setIcon(QIcon(iconPath(QLatin1String(Entries[i].icon))));
        // The application style sheet styles the buttons by this name.
        button->setObjectName(QStringLiteral("toolbutton"));
        grid->addWidget(button, i / Columns, i % Columns);
        // A choice is made at once: the popup goes, as a menu does.
        connect(button, &QToolButton::clicked, this, [this, i] {
            // Hidden before the signal goes out, so receivers run with the popup already closed.
            // The index is captured by value because the loop variable is gone by the time of a
            // click.
            hide();
            emit currentIndexChanged(i);
        });
        m_buttons[i] = button;
    }
    // Makes the frame a top-level popup although it has a parent, which still owns it.
    setWindowFlags(Qt::Popup);
    for (int i = 0; i < LayoutCount; ++i)
        m_buttons[i]->setText(Entries[i].textId ? languageText(Entries[i].textId)
                                                : QLatin1String(Entries[i].formText));
}

Widget_MainView_LayoutMenu::~Widget_MainView_LayoutMenu() = default;

QToolButton *Widget_MainView_LayoutMenu::button(int index) const
{
    // Checked at both ends, so callers may pass an index they have not validated, such as -1, and
    // get null.
    return index >= 0 && index < LayoutCount ? m_buttons[index] : nullptr;
}
