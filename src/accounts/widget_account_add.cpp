/*
 * Builds the user editor's form and drives it from loading to saving. The rights list picks one
 * right, and the tree or device list beside it shows where that right applies; both views are
 * reused, so their ticks belong to the current row alone. Ticks made by hand stay in the views
 * until another row becomes current or the user is written, when commitRight copies them into the
 * entries. The constructor fills the views, loads the rights and then connects the signals. Saving
 * validates the input, then creates a user, rewrites an existing one with his rights, or changes
 * just the password.
 */
#include "accounts/widget_account_add.h"

#include "accounts/accountform.h"
#include "accounts/lurightlistwidget.h"
#include "core/languagetable.h"
#include "core/settings.h"
#include "data/dataservices.h"
#include "data/luuser.h"
#include "data/luusersmodel.h"
#include "widgets/lucheckeditemdelegate.h"
#include "widgets/lucombobox.h"
#include "widgets/luitemdelegate.h"
#include "widgets/model_msghelper.h"
#include "widgets/widget_playback_grouptree.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QToolTip>
#include <QVBoxLayout>

namespace {

// Function rights in the order of the "TUser" columns.
enum BaseFlag { DeviceOP, GroupOP, LogOP, EmapOP, LocalRecordSchuOP, AlarmConfig, GetReportOP };
// Positions within a channel's flag list, not rows of the rights list.
constexpr int PlaybackFlag = 4;
constexpr int DownloadRecordFlag = 5;
// The edition that shows playback and download as one right.
constexpr int CombinedPlaybackEdition = 31;
constexpr int NotSavedText = 93500;
constexpr int MinPasswordLength = 6;

// One line of the rights list: its caption, the kind of right and the index of the flag within
// that kind's own flag list. An index says nothing without its category: 0 is a channel flag, a
// device flag and also DeviceOP.
struct RightRow
{
    int textId;
    int category;
    int flag;
};

// The rights list, top to bottom.
const RightRow RightRows[] = {
    {793, Widget_Account_Add::ChannelRight, 0},
    {785, Widget_Account_Add::ChannelRight, 1},
    {801, Widget_Account_Add::ChannelRight, 2},
    {784, Widget_Account_Add::ChannelRight, 3},
    {786, Widget_Account_Add::ChannelRight, PlaybackFlag},
    {797, Widget_Account_Add::ChannelRight, DownloadRecordFlag},
    {782, Widget_Account_Add::ChannelRight, 6},
    {792, Widget_Account_Add::ChannelRight, 7},
    {799, Widget_Account_Add::DeviceRight, 0},
    {779, Widget_Account_Add::DeviceRight, 1},
    {791, Widget_Account_Add::FunctionRight, LogOP},
    {796, Widget_Account_Add::FunctionRight, EmapOP},
    {783, Widget_Account_Add::FunctionRight, LocalRecordSchuOP},
    {802, Widget_Account_Add::FunctionRight, AlarmConfig},
    {798, Widget_Account_Add::FunctionRight, DeviceOP},
    {795, Widget_Account_Add::FunctionRight, GroupOP},
    {2092, Widget_Account_Add::FunctionRight, GetReportOP},
};

bool twoLevelPermission()
{
    return Service::getSettings()->twoLevelPermission.value();
}

bool combinedPlaybackEdition()
{
    return Service::getSettings()->editionFlag(CombinedPlaybackEdition);
}

QLineEdit *lineEdit(QWidget *parent, bool password)
{
    auto *edit = new QLineEdit(parent);
    edit->setMinimumSize(150, 25);
    if (password)
        edit->setEchoMode(QLineEdit::Password);
    return edit;
}

// The message shows at one field while the focus may go to another.
void refuseAt(QWidget *focus, QWidget *tipField, int textId)
{
    focus->setFocus(Qt::OtherFocusReason);
    QToolTip::showText(tipField->mapToGlobal(QPoint(0, 0)), languageText(textId), tipField);
}

} // namespace

Widget_Account_Add::Widget_Account_Add(LUUser *user, QWidget *parent)
    : Widget_DialogBase(parent), editedUser(user)
{
    buildForm();
    deviceList = new QListWidget(this);
    blankList = new QListWidget(this);
    // buildForm put the tree into a frame with its own layout. The two lists join it there, so
    // that showPane can swap the three in the same place.
    for (QListWidget *list : {deviceList, blankList}) {
        list->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
        m_pTreeGroup->parentWidget()->layout()->addWidget(list);
    }
    blankList->clear();
    // The entries must exist before initialise, which walks them to load values and limits. This
    // call and buildRightTree add to the same m_entries, devices first and channels after them.
    fillDeviceList();
    buildRightTree();
    m_pCbUserType->setItemDelegate(new LuItemDelegate(m_pCbUserType));

    initialise();

    // Connected after initialise, because filling the form sets ticks and the current row.
    // Handlers running during that would commit and show rights while the form is still half
    // loaded.
    connect(m_pBtnSave, &QPushButton::clicked, this, &Widget_Account_Add::save);
    // This signal comes from a mouse release only, so a tick that code sets on a row does not come
    // back here.
    connect(m_pListPrivilege, &LuRightListWidget::itemStateChanged, this,
            qOverload<QListWidgetItem *>(&Widget_Account_Add::itemChangedResponse));
    connect(m_pListPrivilege, &QListWidget::currentItemChanged, this,
            &Widget_Account_Add::currentItemChangedResponse);
    // Unlike the signal of the rights list, this one also fires for changes made by code, so
    // showing or ticking a right runs the handler for the channels that change.
    connect(m_pTreeGroup, &QTreeWidget::itemChanged, this,
            qOverload<QTreeWidgetItem *, int>(&Widget_Account_Add::itemChangedResponse));
    connect(m_pDefault, &QPushButton::clicked, this, &Widget_Account_Add::defaultUserRight);
    connect(m_pEdtPassword, &QLineEdit::textChanged, this, &Widget_Account_Add::myselfPassChange);

    for (QPushButton *button : {m_pBtnSave, m_pDefault})
        button->setObjectName(QStringLiteral("pushbutton"));
    for (QLineEdit *edit : {m_pEdtConfirm, m_pEdtPassword, m_pEdtUserName})
        edit->setObjectName(QStringLiteral("lineedit"));
    showPane(ChannelRight);
}

Widget_Account_Add::~Widget_Account_Add() = default;

void Widget_Account_Add::buildForm()
{
    setObjectName(QStringLiteral("Widget_Account_Add"));
    setWindowTitle(QStringLiteral("Form"));
    setFixedSize(650, 560);
    auto *layout = new QVBoxLayout(this);

    auto *caption = new QHBoxLayout;
    caption->addWidget(new QLabel(languageText(777), this));
    caption->addStretch();
    layout->addLayout(caption);

    auto *grid = new QGridLayout;
    m_pCbUserType = new LuComboBox(this);
    m_pCbUserType->setMinimumSize(150, 25);
    m_pCbUserType->setFrame(false);
    m_pEdtUserName = lineEdit(this, false);
    m_pEdtPassword = lineEdit(this, true);
    m_pEdtConfirm = lineEdit(this, true);
    grid->addWidget(new QLabel(languageText(774), this), 0, 0);
    grid->addWidget(m_pCbUserType, 0, 1);
    grid->addWidget(new QLabel(languageText(776), this), 0, 2);
    grid->addWidget(m_pEdtUserName, 0, 3);
    grid->addWidget(new QLabel(languageText(789), this), 1, 0);
    grid->addWidget(m_pEdtPassword, 1, 1);
    grid->addWidget(new QLabel(languageText(1633), this), 1, 2);
    grid->addWidget(m_pEdtConfirm, 1, 3);
    layout->addLayout(grid);

    auto *saveRow = new QHBoxLayout;
    saveRow->addStretch();
    m_pBtnSave = new QPushButton(languageText(781), this);
    saveRow->addWidget(m_pBtnSave);
    layout->addLayout(saveRow);

    auto *rightsCaption = new QHBoxLayout;
    rightsCaption->addWidget(new QLabel(languageText(775), this));
    rightsCaption->addStretch();
    layout->addLayout(rightsCaption);

    // The views that stand beside the rights list share one frame.
    auto *rights = new QWidget(this);
    auto *rightsLayout = new QHBoxLayout(rights);
    rightsLayout->setContentsMargins(0, 0, 0, 0);
    m_pListPrivilege = new LuRightListWidget(rights);
    m_pTreeGroup = new Widget_Playback_GroupTree(rights);
    m_pTreeGroup->setHeaderLabel(QStringLiteral("1"));
    rightsLayout->addWidget(m_pListPrivilege);
    rightsLayout->addWidget(m_pTreeGroup);
    layout->addWidget(rights, 1);

    auto *defaultRow = new QHBoxLayout;
    defaultRow->addStretch();
    m_pDefault = new QPushButton(languageText(800), this);
    defaultRow->addWidget(m_pDefault);
    layout->addLayout(defaultRow);
}

// The order matters: offerTypes may set passwordOnly, on which the display of the rights depends,
// and createRightRows reads baseRights, so the rights have to be loaded before the rows exist.
void Widget_Account_Add::initialise()
{
    passwordOnly = false;
    const LUUser *current = Service::getCurUser();
    if (editedUser) {
        offerTypes();
        loadEditedRights(*editedUser);
        // Just the password can change here, so saving waits for text in that field;
        // myselfPassChange enables the button again.
        if (passwordOnly)
            m_pBtnSave->setEnabled(false);
        m_pCbUserType->setEnabled(false);
        m_pEdtUserName->setText(editedUser->Name);
        m_pEdtUserName->setEnabled(false);
        // The stored password is a hash and is never shown: empty fields
        // leave it unchanged.
        m_pEdtPassword->clear();
        m_pEdtConfirm->clear();
    } else {
        // A new user starts from the creator's own rights, which serve as initial values and as
        // limits. With nobody logged in the limits stay empty and nothing can be granted.
        if (current)
            prepareRights(*current);
        offerTypes();
    }
    createRightRows();
    for (QAbstractItemView *view :
         std::initializer_list<QAbstractItemView *>{m_pTreeGroup, m_pListPrivilege, deviceList})
        view->setItemDelegate(new LuCheckedItemDelegate(view));
    m_pTreeGroup->setDragEnabled(false);
    m_pTreeGroup->expandAll();
    applyEditionLook();
    summarizeRights();
}

// For a new user the positions matter, because newUserType turns the chosen position back into a
// type. Without the two-level setting a super user gets Administrator at 0 and Operator at 1,
// while an administrator gets Operator at 0. For an existing user the single entry merely names
// his type.
void Widget_Account_Add::offerTypes()
{
    const LUUser *current = Service::getCurUser();
    // A missing user counts as an Operator, who is offered no type for a new user.
    const int currentType = current ? int(current->Type) : int(LUUser::Operator);
    m_pCbUserType->clear();
    if (editedUser) {
        if (twoLevelPermission()) {
            if (editedUser->Type != LUUser::SuperUser) {
                m_pCbUserType->addItem(languageText(778));
                m_pCbUserType->setEnabled(false);
                passwordOnly = currentType != LUUser::SuperUser;
            } else {
                m_pCbUserType->addItem(languageText(804));
            }
            return;
        }
        const int type = editedUser->Type;
        const int textId = type == LUUser::SuperUser ? 780 : type == LUUser::Administrator ? 803 : 790;
        m_pCbUserType->addItem(languageText(textId));
        return;
    }
    if (twoLevelPermission()) {
        if (currentType == LUUser::SuperUser)
            m_pCbUserType->addItem(languageText(778));
        return;
    }
    if (currentType == LUUser::SuperUser)
        m_pCbUserType->addItems({languageText(803), languageText(790)});
    else if (currentType == LUUser::Administrator)
        m_pCbUserType->addItem(languageText(790));
}

void Widget_Account_Add::createRightRows()
{
    const bool twoLevel = twoLevelPermission();
    for (const RightRow &spec : RightRows) {
        if (twoLevel && spec.category == FunctionRight &&
            (spec.flag == DeviceOP || spec.flag == GroupOP))
            continue;
        // Constructing the item with the list as parent appends it, so the count taken before is
        // its row. Category and flag are keyed by this row, not by the position in RightRows: when
        // the two-level setting skips DeviceOP and GroupOP, GetReportOP sits at row 14 instead of
        // 16.
        const int row = m_pListPrivilege->count();
        auto *item = new QListWidgetItem(languageText(spec.textId), m_pListPrivilege);
        item->setSizeHint(QSize(0, 20));
        rightCategories.insert(row, spec.category);
        rightFlags.insert(row, spec.flag);
        Qt::ItemFlags flags = Qt::ItemIsUserCheckable | Qt::ItemIsSelectable;
        bool ticked = false;
        if (spec.category == FunctionRight) {
            // A function row carries the right in its own tick, so it can be toggled only where
            // the right may be granted. For channel and device rights the limits apply item by
            // item in the pane instead.
            if (baseRights.mayGrant(spec.flag))
                flags |= Qt::ItemIsEnabled;
            ticked = baseRights.value.value(spec.flag);
        } else if (row != 0) {
            // Live view is ticked per channel only, never by its row.
            flags |= Qt::ItemIsEnabled;
        }
        item->setFlags(flags);
        item->setCheckState(ticked ? Qt::Checked : Qt::Unchecked);
    }
}

void Widget_Account_Add::applyEditionLook()
{
    // The last row is GetReportOP, which ends RightRows and is not skipped by createRightRows; a
    // row added after it would be hidden in its place. It shows in the combined edition only,
    // where the loop leaves just the playback row beside it, captioned with the playback and
    // download texts together.
    const int last = m_pListPrivilege->count() - 1;
    if (!combinedPlaybackEdition()) {
        m_pListPrivilege->item(last)->setHidden(true);
        return;
    }
    for (int row = 0; row < last; ++row) {
        QListWidgetItem *item = m_pListPrivilege->item(row);
        if (categoryOf(row) == ChannelRight && flagOf(row) == PlaybackFlag)
            item->setText(languageText(786) + QLatin1Char(',') + languageText(797));
        else
            item->setHidden(true);
    }
}

void Widget_Account_Add::setInitialFocus()
{
    // Type and name of an existing user are locked, so the password is the first field he can be
    // changed in.
    if (editedUser)
        m_pEdtPassword->setFocus(Qt::OtherFocusReason);
    else
        m_pCbUserType->setFocus(Qt::OtherFocusReason);
}

// blankList stays empty: it fills the space beside the list for function rights, which have no
// channels or devices to tick.
void Widget_Account_Add::showPane(int category)
{
    m_pTreeGroup->setVisible(category == ChannelRight);
    deviceList->setVisible(category == DeviceRight);
    blankList->setVisible(category == FunctionRight);
}

void Widget_Account_Add::currentItemChangedResponse(QListWidgetItem *current,
                                                    QListWidgetItem *previous)
{
    // The old row has to be committed first. showRight overwrites the ticks of the shared views,
    // and whatever was ticked for the old right would be lost.
    if (previous)
        commitRight(previous);
    if (current)
        showRight(current);
}

void Widget_Account_Add::itemChangedResponse(QListWidgetItem *item)
{
    if (!item)
        return;
    // The pane must show this row's right before it is ticked, or the state would land on the
    // items of another right. A press has normally made the row current already.
    if (item != m_pListPrivilege->currentItem())
        m_pListPrivilege->setCurrentItem(item);
    applyRightState(item->checkState(), item, ApplyMode::Ticking);
}

// Each pass over a channel row leaves its ticks in the shared tree, so after the loop the tree
// shows the last channel right. Applying the current row once more restores its own ticks and
// pane; otherwise the next commitRight would store the ticks of one right under the flag of
// another. Hidden rows take part as well.
void Widget_Account_Add::defaultUserRight()
{
    for (int row = 0; row < m_pListPrivilege->count(); ++row)
        applyRightState(Qt::Checked, m_pListPrivilege->item(row), ApplyMode::Defaults);
    if (QListWidgetItem *current = m_pListPrivilege->currentItem())
        applyRightState(Qt::Checked, current, ApplyMode::Defaults);
}

// Emptying the field again leaves the button enabled; validate then refuses the empty password.
void Widget_Account_Add::myselfPassChange(const QString &text)
{
    // The stored password is a hash; any new text is a change.
    if (editedUser && passwordOnly && !text.isEmpty())
        m_pBtnSave->setEnabled(true);
}

// The row's own tick is set from baseRights. A right that may not be granted shows disabled and
// unticked even if the user holds it, and grantable drops it on writing.
void Widget_Account_Add::showFunctionRight(QListWidgetItem *row, int flag)
{
    showPane(FunctionRight);
    const bool may = baseRights.mayGrant(flag);
    row->setFlags(may ? row->flags() | Qt::ItemIsEnabled : row->flags() & ~Qt::ItemIsEnabled);
    row->setCheckState(may && baseRights.value.value(flag) ? Qt::Checked : Qt::Unchecked);
}

void Widget_Account_Add::applyFunctionDefault(QListWidgetItem *row, int flag)
{
    // The report right is granted on purpose only.
    if (flag == GetReportOP)
        return;
    if (baseRights.mayGrant(flag)) {
        row->setCheckState(Qt::Checked);
        // Stored at once, because commitRight later reads back just the row that is current.
        baseRights.value[flag] = true;
    } else {
        row->setFlags(row->flags() & ~Qt::ItemIsEnabled);
        row->setCheckState(Qt::Unchecked);
    }
}

bool Widget_Account_Add::passwordTyped() const
{
    // In an existing user's editor two empty fields keep the stored password.
    return !editedUser || passwordOnly || !m_pEdtPassword->text().isEmpty() ||
           !m_pEdtConfirm->text().isEmpty();
}

bool Widget_Account_Add::validate()
{
    if (m_pEdtUserName->text().isEmpty()) {
        refuseAt(m_pEdtUserName, m_pEdtUserName, 773);
        return false;
    }
    // For an existing user the checks start as soon as either field has text, so text in the
    // confirm field alone is refused as an empty password rather than ignored.
    if (passwordTyped()) {
        const QString password = m_pEdtPassword->text();
        if (password.isEmpty()) {
            refuseAt(m_pEdtPassword, m_pEdtPassword, 788);
            return false;
        }
        if (password.size() < MinPasswordLength) {
            refuseAt(m_pEdtPassword, m_pEdtPassword, 787);
            return false;
        }
        if (m_pEdtConfirm->text() != password) {
            refuseAt(m_pEdtPassword, m_pEdtConfirm, 794);
            return false;
        }
    }
    return true;
}

void Widget_Account_Add::save()
{
    if (!validate())
        return;
    LUUsersModel *users = Service::getUsersModel();
    if (!users)
        return;
    if (!editedUser) {
        // Checked before anything is written, so that a duplicate is reported at the name field.
        // writeNewUser still handles a name that is refused during the write.
        if (users->containsName(m_pEdtUserName->text())) {
            refuseAt(m_pEdtUserName, m_pEdtUserName, 772);
            return;
        }
        const int type = newUserType();
        // The type is -1 when the form offers nothing the current user may create. Then nothing is
        // written and the editor stays as it is.
        if (type >= 0)
            writeNewUser(type);
        return;
    }
    if (passwordOnly)
        savePasswordOnly();
    else
        writeEditedUser();
}

void Widget_Account_Add::savePasswordOnly()
{
    // The change goes into a separate object, so a refused or failed save does not set the new
    // password on editedUser. Unlike writeEditedUser, this passes no rights writer to modifyUser.
    LUUser edited;
    edited.assign(*editedUser);
    edited.setPassword(m_pEdtPassword->text());
    LUUsersModel *users = Service::getUsersModel();
    if (users->isNameTaken(edited)) {
        refuseAt(m_pEdtUserName, m_pEdtUserName, 772);
        return;
    }
    if (users->modifyUser(edited) != 0) {
        reportNotSaved();
        return;
    }
    // Reached on success only; after the earlier returns no doneRequest is sent and the input
    // stays in the form.
    emit doneRequest(RESULT_YES, nullptr);
}

void Widget_Account_Add::reportNotSaved()
{
    if (Model_MsgHelper *toast = Service::getMsgHelper())
        toast->showMessage(languageText(NotSavedText));
}
