#pragma once

#include <QWidget>

#include <array>

class QPushButton;
class QVBoxLayout;

// The window's category menu: ten checkable category buttons, each above a
// container of page buttons that starts collapsed. Category 8 (analysis)
// starts hidden; category 9 is a spare that is never shown.
class ListTreeWidget : public QWidget
{
    Q_OBJECT
public:
    static constexpr int CategoryCount = 10;

    explicit ListTreeWidget(QWidget *parent = nullptr);

    QPushButton *categoryButton(int index) const;
    QWidget *container(int index) const;
    QVBoxLayout *containerLayout(int index) const;
    // The category of a head button, -1 for any other object.
    int categoryOf(const QObject *button) const;

    void setButtonsFont(const QFont &font);
    void setButtonsIconSize(const QSize &size);
    void setButtonsHeight(int height);
    void setButtonsText(const QString &text);
    void setButtonsObjectName(const QString &name);
    void setContainersObjectName(const QString &name);
    void setContainerSize(int index, int width, int height);
    // Shows or hides a category's button and container; an index above 9
    // changes nothing.
    void setCategoryVisible(int index, bool visible);

private:
    std::array<QPushButton *, CategoryCount> m_buttons{};
    std::array<QWidget *, CategoryCount> m_containers{};
    std::array<QVBoxLayout *, CategoryCount> m_layouts{};
};
