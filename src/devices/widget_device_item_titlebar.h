#pragma once

#include <QFrame>

class LUDevice;
class QLabel;
class QListWidgetItem;
class QPushButton;
class Widget_Device_Item;
class Widget_Device_Items;

// The head of one device's item: login-state picture, name with channel
// count, and the modify, delete and remote-configuration buttons that show
// while the mouse is over it. Pressing it picks the device for import.
class Widget_Device_Item_TitleBar : public QFrame
{
    Q_OBJECT
public:
    static constexpr int BarHeight = 28;

    // The item is the parent.
    Widget_Device_Item_TitleBar(Widget_Device_Items *owner, Widget_Device_Item *item);

    QLabel *infoLabel() const { return m_pInfo; }
    QLabel *nameLabel() const { return m_pName; }
    QPushButton *modifyButton() const { return M_pModity; }
    QPushButton *deleteButton() const { return M_pDelete; }
    QPushButton *controlButton() const { return m_pControl; }

    bool isSelected() const;
    // Sets the "selected" look and re-polishes so the style sheet applies.
    void setSelected(bool on);

    // Picture and tooltip by the device's login state and address.
    void updateStateIcon(const LUDevice *device);
    // Picks this item alone; row >= 0 also selects that channel row and
    // leaves the title bar plain.
    void selectItem(int row);
    // Adds this item to the devices picked so far.
    void addItemToSelection();

public slots:
    void itemClickedResponse(QListWidgetItem *row);

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;

private:
    void setButtonsVisible(bool visible);

    Widget_Device_Items *m_owner;
    Widget_Device_Item *m_item;
    QLabel *m_pInfo = nullptr;
    QLabel *m_pName = nullptr;
    QPushButton *M_pModity = nullptr;
    QPushButton *M_pDelete = nullptr;
    QPushButton *m_pControl = nullptr;
};
