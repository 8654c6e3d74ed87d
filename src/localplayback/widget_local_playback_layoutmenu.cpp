/*
 * Builds a fixed-size popup with one tool button per playback layout and routes each click to that
 * layout's own handler. A button's index ties together its icon, window count, grid cell and
 * handler, so the tables must keep the same order.
 */
#include "localplayback/widget_local_playback_layoutmenu.h"

#include "localplayback/rodedebackvideoscreenlayoutmanager.h"

#include "core/iconpath.h"

#include <QGridLayout>
#include <QToolButton>

Widget_local_playback_layoutMenu::Widget_local_playback_layoutMenu(QWidget *parent)
    : QFrame(parent)
{
    setObjectName(QStringLiteral("Widget_local_playback_layoutMenu"));
    setWindowTitle(QStringLiteral("Frame"));
    setFixedSize(126, 91);
    setFrameShape(QFrame::StyledPanel);
    setFrameShadow(QFrame::Raised);
    auto *grid = new QGridLayout(this);
    grid->setObjectName(QStringLiteral("gridLayout"));
    grid->setSpacing(0);
    grid->setContentsMargins(0, 0, 0, 0);
    // Too many names would fail to compile, but too few would leave null pointers at the end.
    static const char *const icons[RODedeBackVideoScreenLayoutManager::LayoutCount] = {
        "mainview-fullscreen_2", "mainview-layout4_2", "mainview-layout6", "mainview-layout8",
        "mainview-layout9",      "mainview-layout10-1", "mainview-layout13", "mainview-layout16",
        "mainview-layout17",     "mainview-layout22",  "mainview-layout25", "mainview-layout32"};
    for (int i = 0; i < RODedeBackVideoScreenLayoutManager::LayoutCount; ++i) {
        auto *b = new QToolButton(this);
        b->setObjectName(QStringLiteral("toolbutton"));
        b->setText(QString::number(RODedeBackVideoScreenLayoutManager::windowsOfIndex(i)));
        b->setIcon(QIcon(iconPath(QLatin1String(icons[i]))));
        b->setIconSize(QSize(24, 24));
        // Fills rows of four: index 6 lands in row 1, column 2.
        grid->addWidget(b, i / 4, i % 4);
        m_buttons.append(b);
    }
    // Has to follow the loop, since it connects only the buttons already in m_buttons.
    connectButtons();
    // As a popup it closes on a click outside it. Changing window flags hides a widget, so it must
    // be shown explicitly afterwards.
    setWindowFlags(Qt::Popup);
}

void Widget_local_playback_layoutMenu::connectButtons()
{
    using M = Widget_local_playback_layoutMenu;
    // Index 5 picks layout10Response, for example. The loop is bounded by the buttons, so a new
    // layout needs an entry here too.
    void (M::*handlers[])() = {&M::layout1Response,  &M::layout4Response,  &M::layout6Response,
                            &M::layout8Response,  &M::layout9Response,  &M::layout10Response,
                            &M::layout13Response, &M::layout16Response, &M::layout17Response,
                            &M::layout22Response, &M::layout25Response, &M::layout32Response};
    for (int i = 0; i < m_buttons.size(); ++i)
        connect(m_buttons[i], &QToolButton::clicked, this, handlers[i]);
}
