/*
 * Lists the users model in a table and turns clicks on its three buttons into edits of user
 * records. A change of selection runs through selectionChangedResponse to applyButtonStates, which
 * sets the buttons from the number of selected rows, the presence of the current user's own row
 * and the rights. The handlers read the selection again through selectedUsers when they run, so no
 * record pointers are kept between events. Editing and confirming happen in modal dialogs.
 */
#include "accounts/widget_accountmanagement.h"

#include "accounts/widget_account_add.h"
#include "core/iconpath.h"
#include "core/languagetable.h"
#include "core/settings.h"
#include "data/dataservices.h"
#include "data/lucuruserright.h"
#include "data/luuser.h"
#include "data/luusersmodel.h"
#include "widgets/dialog_base.h"
#include "widgets/lutableview.h"
#include "widgets/model_msghelper.h"
#include "widgets/qlinedelegate.h"
#include "widgets/widget_confirmbox.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

constexpr int NotDeletedText = 93501;

QPushButton *toolButton(const QString &icon, int textId, QWidget *parent)
{
    auto *button = new QPushButton(languageText(textId), parent);
    button->setFixedHeight(25);
    button->setObjectName(QStringLiteral("pushbutton"));
    button->setIconSize(QSize(18, 18));
    button->setIcon(QIcon(iconPath(icon)));
    return button;
}

// Runs the editor for a new user (null) or for the given one.
void runEditor(LUUser *user, int titleId, QWidget *parent)
{
    auto *editor = new Widget_Account_Add(user);
    Dialog_Base dialog(editor, languageText(titleId), parent);
    dialog.raise();
    dialog.activateWindow();
    // exec() blocks until the dialog is closed, so the focus has to be placed before it.
    editor->setInitialFocus();
    dialog.exec();
}

} // namespace

Widget_AccountManagement::Widget_AccountManagement(QWidget *parent)
    : QFrame(parent), TabPage(parent)
{
    setObjectName(QStringLiteral("Widget_AccountManagement"));
    setWindowTitle(QStringLiteral("Form"));
    resize(400, 300);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(6, 6, 6, 3);
    auto *buttons = new QHBoxLayout;
    m_pBtnAdd = toolButton(QStringLiteral("add"), 771, this);
    m_pBtnModify = toolButton(QStringLiteral("modify"), 767, this);
    m_pBtnDelete = toolButton(QStringLiteral("delete"), 768, this);
    buttons->addWidget(m_pBtnAdd);
    buttons->addWidget(m_pBtnModify);
    buttons->addWidget(m_pBtnDelete);
    buttons->addStretch();
    layout->addLayout(buttons);

    m_pTableUser = new LuTableView(this);
    m_pTableUser->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_pTableUser->setSelectionMode(QAbstractItemView::ExtendedSelection);
    m_pTableUser->horizontalHeader()->setHighlightSections(false);
    m_pTableUser->horizontalHeader()->setStretchLastSection(true);
    m_pTableUser->horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    m_pTableUser->verticalHeader()->hide();
    m_pTableUser->verticalHeader()->setHighlightSections(false);
    m_pTableUser->verticalHeader()->setDefaultSectionSize(28);
    // A view does not take ownership of its delegate; the table as parent is what frees it.
    m_pTableUser->setItemDelegate(new QLineDelegate(m_pTableUser));
    m_pTableUser->setShowGrid(false);
    layout->addWidget(m_pTableUser);

    LUUsersModel *users = Service::getUsersModel();
    m_pTableUser->setModel(users);
    m_pTableUser->setColumnWidth(0, 40);
    // setModel() installs a new selection model, so this is fetched after it. A later setModel()
    // would leave this pointer and the connection below on the old one.
    selectionModel = m_pTableUser->selectionModel();

    if (users)
        connect(users, &LUUsersModel::curUserChangeSingal, this,
                &Widget_AccountManagement::curuserChangeRes);
    connect(m_pBtnAdd, &QPushButton::clicked, this, &Widget_AccountManagement::addAccountResponse);
    connect(m_pBtnModify, &QPushButton::clicked, this,
            &Widget_AccountManagement::modifyAccountResponse);
    connect(m_pBtnDelete, &QPushButton::clicked, this,
            &Widget_AccountManagement::deleteAccountResponse);
    connect(selectionModel, &QItemSelectionModel::selectionChanged, this,
            &Widget_AccountManagement::selectionChangedResponse);
    // The clicked index is dropped: the slot works from the selection.
    connect(m_pTableUser, &QAbstractItemView::doubleClicked, this,
            &Widget_AccountManagement::modifyAccountResponse);

    applyButtonStates(0, false);
    setAutoFillBackground(true);
}

Widget_AccountManagement::~Widget_AccountManagement() = default;

// Needs rights, a current user and canAddUser(). With twoLevelPermission on, the user must also be
// a SuperUser: another type with canAddUser() gets false then, but true when the setting is off.
bool Widget_AccountManagement::addAllowed() const
{
    const LUCurUserRight *rights = Service::getCurUserRight();
    const LUUser *current = Service::getCurUser();
    if (!rights || !current || !rights->canAddUser())
        return false;
    if (Service::getSettings()->twoLevelPermission.value())
        return current->Type == LUUser::SuperUser;
    return true;
}

// Rights are read afresh on each call, so this must run again when the current user changes.
// Example: three rows without the own one turn Modify off and, given canModifyUser(), Delete on;
// adding the own row turns Delete off too.
void Widget_AccountManagement::applyButtonStates(int selectedRows, bool ownRowSelected)
{
    const LUCurUserRight *rights = Service::getCurUserRight();
    m_pBtnAdd->setEnabled(addAllowed());
    m_pBtnModify->setEnabled(selectedRows == 1);
    m_pBtnDelete->setEnabled(selectedRows > 0 && rights && rights->canModifyUser() &&
                             !ownRowSelected);
}

// selectedRows() gives one index for each fully selected row, so a row counts once however many
// columns it has. The cast relies on the model storing an LUUser pointer in its indexes; a proxy
// model in between would break it. Null pointers are skipped.
QList<LUUser *> Widget_AccountManagement::selectedUsers(int column) const
{
    QList<LUUser *> users;
    if (!selectionModel)
        return users;
    for (const QModelIndex &index : selectionModel->selectedRows(column))
        if (auto *user = static_cast<LUUser *>(index.internalPointer()))
            users << user;
    return users;
}

// Resetting a selection model emits no selectionChanged, so the buttons have to be set here.
void Widget_AccountManagement::curuserChangeRes()
{
    // The model has been reset: no row is selected any more.
    applyButtonStates(0, false);
}

// The two arguments hold only what changed, not the whole selection, so they are ignored and the
// selection is read in full.
void Widget_AccountManagement::selectionChangedResponse(const QItemSelection &,
                                                        const QItemSelection &)
{
    const QList<LUUser *> selected = selectedUsers(0);
    const LUUser *current = Service::getCurUser();
    bool own = false;
    // Compared by ID, not by pointer. Without a current user, own stays false.
    for (const LUUser *user : selected)
        own = own || (current && user->ID == current->ID);
    applyButtonStates(int(selected.size()), own);
}

void Widget_AccountManagement::addAccountResponse()
{
    // The button is only a hint; the right is checked where it is used.
    if (!addAllowed())
        return;
    runEditor(nullptr, 770, this);
}

void Widget_AccountManagement::modifyAccountResponse()
{
    const QList<LUUser *> selected = selectedUsers(1);
    if (selected.isEmpty())
        return;
    // One record is edited at a time: the first in the list, even if more rows are selected.
    runEditor(selected.first(), 766, this);
}

void Widget_AccountManagement::deleteAccountResponse()
{
    const QList<LUUser *> selected = selectedUsers(0);
    if (selected.isEmpty())
        return;
    const LUCurUserRight *rights = Service::getCurUserRight();
    if (!rights || !rights->canModifyUser())
        return;
    auto *box = new Widget_ConfirmBox(languageText(769));
    Dialog_Base dialog(box, languageText(1633), this);
    dialog.activateWindow();
    // Any result but RESULT_YES leaves the users as they are.
    if (dialog.exec() != RESULT_YES)
        return;
    LUUsersModel *users = Service::getUsersModel();
    // A result of zero is silent; any other value brings up the message, provided there is a
    // helper to show it.
    if (users && users->removeUsers(selected) != 0)
        if (Model_MsgHelper *toast = Service::getMsgHelper())
            toast->showMessage(languageText(NotDeletedText));
}
