#pragma once

#include "widgets/tabpage.h"

#include <QFrame>
#include <QList>

class LUUser;
class LuTableView;
class QItemSelection;
class QItemSelectionModel;
class QPushButton;

// The users page: the logged-in user and the users below him, with Add,
// Modify and Delete as far as his rights go. The users model does the
// storing; the page only chooses and asks.
class Widget_AccountManagement : public QFrame, public TabPage
{
    Q_OBJECT
public:
    explicit Widget_AccountManagement(QWidget *parent = nullptr);
    ~Widget_AccountManagement() override;

    ViewType viewType() const override { return ViewType::Account; }
    bool isBusy() const override { return false; }
    void stop() override {}

    QPushButton *addButton() const { return m_pBtnAdd; }
    QPushButton *modifyButton() const { return m_pBtnModify; }
    QPushButton *deleteButton() const { return m_pBtnDelete; }
    LuTableView *table() const { return m_pTableUser; }

public slots:
    void addAccountResponse();
    void modifyAccountResponse();
    void deleteAccountResponse();
    void selectionChangedResponse(const QItemSelection &selected,
                                  const QItemSelection &deselected);
    void curuserChangeRes();

private:
    bool addAllowed() const;
    // The records of the selected rows, in selection order.
    QList<LUUser *> selectedUsers(int column) const;
    void applyButtonStates(int selectedRows, bool ownRowSelected);

    QPushButton *m_pBtnAdd = nullptr;
    QPushButton *m_pBtnModify = nullptr;
    QPushButton *m_pBtnDelete = nullptr;
    LuTableView *m_pTableUser = nullptr;
    QItemSelectionModel *selectionModel = nullptr;
};
