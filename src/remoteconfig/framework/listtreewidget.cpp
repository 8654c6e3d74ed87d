/*
 * Builds a vertical list of checkable category buttons, each followed by a container that starts
 * at zero height. Button, container and layout of a category share one index across three arrays,
 * and that index is what the methods take. A caller fills a container through containerLayout(),
 * finds the index of a button with categoryOf(), and opens or closes the container with
 * setContainerSize(). The button's checked state stands for an open category, which
 * setCategoryVisible() relies on.
 */
#include "listtreewidget.h"

#include "core/iconpath.h"
#include "core/languagetable.h"

#include <QPushButton>
#include <QVBoxLayout>

namespace {

struct Category
{
    // Null marks a category that gets neither icon nor caption.
    const char *icon;
    int textId;
};

constexpr Category Categories[ListTreeWidget::CategoryCount] = {
    {"remote_Display", 223}, {"remote_Record", 224},   {"remote_Capture", 1237},
    {"remote_Network", 225}, {"remote_Alarm", 226},    {"remote_Device", 227},
    {"remote_System", 228},  {"remote_Advanced", 229}, {"remote_In_Analysis", 230},
    {nullptr, 0},
};

} // namespace

ListTreeWidget::ListTreeWidget(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("ListTreeWidget"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    QFont font;
    font.setPointSize(13);
    for (int i = 0; i < CategoryCount; ++i) {
        auto *button = new QPushButton(this);
        button->setCheckable(true);
        button->setObjectName(QStringLiteral("treeList"));
        button->setFixedHeight(32);
        button->setIconSize(QSize(35, 35));
        button->setFont(font);
        if (Categories[i].icon) {
            button->setIcon(QIcon(iconPath(QLatin1String(Categories[i].icon))));
            button->setText(languageText(Categories[i].textId));
        }
        auto *container = new QWidget(this);
        container->setFixedHeight(0);
        auto *inner = new QVBoxLayout(container);
        inner->setContentsMargins(0, 0, 0, 0);
        inner->setSpacing(0);
        m_buttons[size_t(i)] = button;
        m_containers[size_t(i)] = container;
        m_layouts[size_t(i)] = inner;
        layout->addWidget(button);
        layout->addWidget(container);
        // This must follow the array assignments above, because setCategoryVisible() reads the
        // button and container from them.
        if (i >= 8)
            setCategoryVisible(i, false);
    }
    // The stretch takes the spare height, so the buttons stay together at the top.
    layout->addStretch();
}

// An index out of range gives null, here and in the two getters below, so callers have to test the
// result.
QPushButton *ListTreeWidget::categoryButton(int index) const
{
    return index >= 0 && index < CategoryCount ? m_buttons[size_t(index)] : nullptr;
}

QWidget *ListTreeWidget::container(int index) const
{
    return index >= 0 && index < CategoryCount ? m_containers[size_t(index)] : nullptr;
}

QVBoxLayout *ListTreeWidget::containerLayout(int index) const
{
    return index >= 0 && index < CategoryCount ? m_layouts[size_t(index)] : nullptr;
}

// Takes a plain QObject, so a slot can pass its sender() without a cast; -1 means it is not a
// category button.
int ListTreeWidget::categoryOf(const QObject *button) const
{
    for (int i = 0; i < CategoryCount; ++i) {
        if (m_buttons[size_t(i)] == button)
            return i;
    }
    return -1;
}

void ListTreeWidget::setButtonsFont(const QFont &font)
{
    for (QPushButton *b : m_buttons)
        b->setFont(font);
}

void ListTreeWidget::setButtonsIconSize(const QSize &size)
{
    for (QPushButton *b : m_buttons)
        b->setIconSize(size);
}

void ListTreeWidget::setButtonsHeight(int height)
{
    for (QPushButton *b : m_buttons)
        b->setFixedHeight(height);
}

void ListTreeWidget::setButtonsText(const QString &text)
{
    for (QPushButton *b : m_buttons)
        b->setText(text);
}

void ListTreeWidget::setButtonsObjectName(const QString &name)
{
    for (QPushButton *b : m_buttons)
        b->setObjectName(name);
}

void ListTreeWidget::setContainersObjectName(const QString &name)
{
    for (QWidget *c : m_containers)
        c->setObjectName(name);
}

// Fixes both dimensions; a height of 0 collapses the container again. An invalid index does
// nothing.
void ListTreeWidget::setContainerSize(int index, int width, int height)
{
    if (QWidget *c = container(index))
        c->setFixedSize(width, height);
}

// Hiding takes away button and container together, while showing brings the container back only if
// the button is checked. After a hide and a show with the button unchecked, the container is still
// hidden, so opening it then needs setVisible(true) as well as a height.
void ListTreeWidget::setCategoryVisible(int index, bool visible)
{
    if (index < 0 || index >= CategoryCount)
        return;
    m_buttons[size_t(index)]->setVisible(visible);
    // A collapsed container stays hidden when its category is shown.
    if (!visible || m_buttons[size_t(index)]->isChecked())
        m_containers[size_t(index)]->setVisible(visible);
}
