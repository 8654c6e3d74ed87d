/*
 * Edits the device's accounts: names, passwords, right bits and per channel rights. readValues
 * fetches the account records, addRecord files them, showUser copies one into the form and
 * collectUser checks the form and writes it back into its record; setParam then sends the whole
 * list. Devices without user rights get a plain table instead of the form, and m_rightsMode, set
 * by initPage, selects between the two, so initPage must run before a load. m_currentRow names the
 * record the form belongs to and may change only after the form has been collected.
 */
#include "userspage.h"

#include "remoteconfig/framework/accountrecords.h"
#include "checkcurrentpassword.h"

#include "remoteconfig/framework/fieldform.h"
#include "remoteconfig/framework/paramexchange.h"
#include "remoteconfig/framework/paramwidgets.h"
#include "remoteconfig/framework/recschedulebox.h"
#include "remoteconfig/framework/remotedeviceinfo.h"

#include "core/editionflags.h"
#include "core/languagetable.h"
#include "core/settings.h"
#include "device/configrecords.h"
#include "device/devicefacade.h"
#include "widgets/dialog_base.h"
#include "widgets/model_msghelper.h"
#include "widgets/widget_confirmbox.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QListWidget>
#include <QTableWidget>
#include <QVBoxLayout>
#include <QtEndian>

#include <cstddef>
#include <cstring>

using namespace RemoteConfig;

namespace {

constexpr int HeadSize = int(sizeof(UsersHead));
static_assert(UsersPage::RecordSize == int(sizeof(DeviceUserRecord)));
// A record has two pairs of password fields. m_longPasswords decides which pair is used: the
// 8-byte one here or the 32-byte one at the end of this group.
constexpr int ShortPassword = offsetof(DeviceUserRecord, password);
constexpr int ShortConfirm = offsetof(DeviceUserRecord, confirm_password);
constexpr int NameOffset = offsetof(DeviceUserRecord, user_name);
constexpr int NameWidth = int(sizeof DeviceUserRecord::user_name);
constexpr int UsePasswordOffset = offsetof(DeviceUserRecord, use_password);
constexpr int EnableOffset = offsetof(DeviceUserRecord, user_enable);
constexpr int RightsOffset = offsetof(DeviceUserRecord, rights);
constexpr int LongPassword = offsetof(DeviceUserRecord, long_password);
constexpr int LongConfirm = offsetof(DeviceUserRecord, long_confirm);

// Per channel right (backup, preview, playback, PTZ): its check box text,
// enable byte, mask word 0 and words 1-7.
struct ChannelRight
{
    int textId;
    int enable;
    int word0;
    int words;
};
constexpr ChannelRight ChannelRightsTable[UsersPage::ChannelRights] = {
    {735, offsetof(DeviceUserRecord, backup_enable), offsetof(DeviceUserRecord, backup_channels),
     offsetof(DeviceUserRecord, backup_ex)},
    {737, offsetof(DeviceUserRecord, preview_enable), offsetof(DeviceUserRecord, preview_channels),
     offsetof(DeviceUserRecord, preview_ex)},
    {738, offsetof(DeviceUserRecord, playback_enable),
     offsetof(DeviceUserRecord, playback_channels), offsetof(DeviceUserRecord, playback_ex)},
    {739, offsetof(DeviceUserRecord, ptz_enable), offsetof(DeviceUserRecord, ptz_channels),
     offsetof(DeviceUserRecord, ptz_ex)},
};

// The right bits' check boxes: text and grid position.
struct RightBox
{
    int textId; // 0: "Audio Right"
    int row;
    int column;
};
// The index in this table is the bit number in the rights word, and the grid position is
// independent of it: bit 4 stands first, at row 0, column 0. Reordering the entries would change
// which right a box grants.
constexpr RightBox RightBoxes[UsersPage::RightBits] = {
    {727, 0, 1}, {730, 1, 0}, {731, 1, 1}, {728, 0, 2}, {726, 0, 0},
    {729, 0, 3}, {732, 1, 2}, {733, 1, 3}, {2124, 2, 0}, {0, 0, 4}};

// Editions with the current-password form check it on every account change.
bool passwordForm()
{
    const Settings *settings = Settings::instance();
    return settings->editionFlag(EditionFlag::PasswordFormA) ||
           settings->editionFlag(EditionFlag::PasswordFormB);
}

QString nameOf(const QByteArray &record)
{
    return AccountRecords::name(record);
}

void writeText(QByteArray *record, int offset, int width, const QString &value)
{
    // The width counts UTF-8 bytes, not characters. The field is zeroed first so that no tail of a
    // longer old value remains; a value that fills the width is stored without a NUL.
    const QByteArray bytes = value.toUtf8().left(width);
    std::memset(record->data() + offset, 0, size_t(width));
    std::memcpy(record->data() + offset, bytes.constData(), size_t(bytes.size()));
}

LineEdit *namedEdit(QWidget *parent, const char *name, int maxBytes)
{
    auto *edit = new LineEdit(parent, maxBytes);
    edit->setObjectName(QLatin1String(name));
    edit->setFixedHeight(23);
    return edit;
}

ComboBox *namedCombo(QWidget *parent, const char *name)
{
    auto *box = new ComboBox(parent);
    box->setObjectName(QLatin1String(name));
    box->setFixedHeight(23);
    return box;
}

} // namespace

UsersPage::UsersPage(QWidget *parent)
    : ParamDlg(parent), m_list(new QListWidget(this)), m_name(namedEdit(this, "userName", 8)),
      m_usePassword(namedCombo(this, "usePassword")), m_enable(namedCombo(this, "userEnable")),
      m_current(new QLineEdit(this)), m_password(namedEdit(this, "password", 8)),
      m_confirm(namedEdit(this, "confirmPassword", 8)),
      m_usePasswordLabel(new QLabel(languageText(718), this)),
      m_currentLabel(new QLabel(languageText(1792), this)),
      m_accountGroup(new QGroupBox(languageText(724), this)),
      m_rightsGroup(new QGroupBox(languageText(725), this)),
      m_channelGroup(new QGroupBox(languageText(734), this)), m_live(new CheckBox(m_rightsGroup))
{
    setObjectName(QStringLiteral("pageWidget"));
    infoLabel()->setText(languageText(716));
    m_list->setObjectName(QStringLiteral("userList"));
    m_list->setMinimumHeight(118);
    m_list->setFixedWidth(120);
    m_current->setObjectName(QStringLiteral("currentPassword"));
    m_current->setFixedHeight(23);
    for (QLineEdit *edit : {static_cast<QLineEdit *>(m_password),
                            static_cast<QLineEdit *>(m_confirm), m_current})
        edit->setEchoMode(QLineEdit::Password);
    for (ComboBox *box : {m_usePassword, m_enable})
        box->addItems({languageText(1493), languageText(1494)});

    auto *grid = new QGridLayout;
    grid->setContentsMargins(10, 10, 10, 10);
    grid->setHorizontalSpacing(3);
    grid->setVerticalSpacing(2);
    grid->addWidget(new QLabel(languageText(717), this), 0, 0);
    grid->addWidget(m_name, 0, 1);
    grid->addWidget(m_usePasswordLabel, 0, 2);
    grid->addWidget(m_usePassword, 0, 3);
    grid->addWidget(new QLabel(languageText(719), this), 1, 0);
    grid->addWidget(m_enable, 1, 1);
    grid->addWidget(m_currentLabel, 1, 2);
    grid->addWidget(m_current, 1, 3);
    grid->addWidget(new QLabel(languageText(720), this), 2, 2);
    grid->addWidget(m_password, 2, 3);
    grid->addWidget(new QLabel(languageText(721), this), 3, 2);
    grid->addWidget(m_confirm, 3, 3);
    auto *account = new QHBoxLayout(m_accountGroup);
    account->addWidget(m_list);
    account->addLayout(grid);
    m_accountGroup->setFixedHeight(150);

    auto *rights = new QGridLayout(m_rightsGroup);
    // A box is made for each right bit, even for those hidden below or in initPage. showUser and
    // collectUser go through all of them, so a hidden box carries its bit from the record and
    // back.
    for (int bit = 0; bit < RightBits; ++bit) {
        auto *box = new CheckBox(m_rightsGroup);
        box->setObjectName(QStringLiteral("right%1").arg(bit));
        box->setText(RightBoxes[bit].textId ? languageText(RightBoxes[bit].textId)
                                            : QStringLiteral("Audio Right"));
        rights->addWidget(box, RightBoxes[bit].row, RightBoxes[bit].column);
        m_rights[size_t(bit)] = box;
    }
    m_live->setObjectName(QStringLiteral("live"));
    m_live->setText(languageText(615));
    rights->addWidget(m_live, 2, 1);
    m_rightsGroup->setFixedHeight(80);
    m_live->hide();
    m_rights[8]->hide();
    m_rights[9]->setVisible(Settings::instance()->editionFlag(EditionFlag::AudioRight));

    static const char *const channelNames[] = {"backup", "preview", "playback", "ptz"};
    auto *channels = new QVBoxLayout(m_channelGroup);
    for (int c = 0; c < ChannelRights; ++c) {
        auto *check = new CheckBox(m_channelGroup);
        check->setObjectName(QLatin1String(channelNames[c]));
        check->setText(languageText(ChannelRightsTable[c].textId));
        auto *box = new RecScheduleBox(m_channelGroup, 1, false);
        box->setObjectName(QLatin1String(channelNames[c]) + QLatin1String("Channels"));
        box->setFirstNumber(1);
        box->setAllButtonText(languageText(682));
        box->setAllButtonWidth(30);
        box->setButtonSize(30, 20);
        box->setButtonStyleSheet(
            QStringLiteral(":checked {background-color: rgb(0, 147, 220);}"));
        channels->addWidget(check);
        channels->addWidget(box);
        m_channelChecks[size_t(c)] = check;
        m_channelBoxes[size_t(c)] = box;
    }
    // As tall as its four rows: a fixed height squeezed the strips' buttons
    // under their bottom edge.
    m_channelGroup->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);

    auto *layout = infoColumn(5, 5);
    layout->addWidget(m_accountGroup);
    layout->addSpacing(20);
    layout->addWidget(m_rightsGroup);
    layout->addSpacing(15);
    layout->addWidget(m_channelGroup);
    layout->addStretch();

    if (Settings::instance()->editionFlag(EditionFlag::PasswordAlwaysUsed)) {
        m_usePasswordLabel->hide();
        m_usePassword->hide();
    }

    // The first three signals also fire or act on changes made by code, while the channel checks
    // use clicked, which setChecked does not emit. Filling the form in showUser therefore does not
    // run the channel handlers, and updateControlStates sets the strips instead.
    connect(m_name, &QLineEdit::editingFinished, this, &UsersPage::OnEnKillfocusEditUsername);
    connect(m_enable, &QComboBox::currentIndexChanged, this, &UsersPage::OnCbnSelchangeComboUse);
    connect(m_usePassword, &QComboBox::currentIndexChanged, this,
            &UsersPage::OnCbnSelchangeComboUsepsw);
    connect(m_channelChecks[Backup], &QAbstractButton::clicked, this,
            &UsersPage::OnBnClickedCheckBackup);
    connect(m_channelChecks[Preview], &QAbstractButton::clicked, this,
            &UsersPage::OnBnClickedCheckPview);
    connect(m_channelChecks[Playback], &QAbstractButton::clicked, this,
            &UsersPage::OnBnClickedCheckRecback);
    connect(m_channelChecks[Ptz], &QAbstractButton::clicked, this,
            &UsersPage::OnBnClickedCheckPtz);
}

// Reads from the device information what the other methods depend on: the number of channel
// buttons, form or table, and the password width. It then hides what the device type and edition
// do not offer and sets the password limit. Without device information there are no buttons, and
// the page takes table mode with short passwords.
void UsersPage::initPage()
{
    RemoteDeviceInfo *info = deviceInfo();
    const int count = info ? info->channelCount() : 0;
    for (RecScheduleBox *box : m_channelBoxes)
        box->setButtonCount(qBound(0, count, RecScheduleBox::MaxButtons));
    m_rightsMode = info && info->userRights();
    m_rightsByteOne = info && info->byteAt(DevInfo::NewPassword) == 1;
    m_longPasswords = info && info->bit(DevInfo::Flags228, 3);
    m_enable->setCurrentIndex(0);
    m_usePassword->setCurrentIndex(
        Settings::instance()->editionFlag(EditionFlag::PasswordAlwaysUsed) ? 1 : 0);
    const int type = deviceType();
    const bool flag15 = Settings::instance()->editionFlag(EditionFlag::PasswordFormB);
    const bool flag18 = Settings::instance()->editionFlag(EditionFlag::PasswordFormA);
    if (type == 0 || flag18 || (type == 3 && flag15)) {
        m_currentLabel->hide();
        m_current->hide();
    }
    if (!m_rightsMode) {
        m_accountGroup->hide();
        m_rightsGroup->hide();
        m_channelGroup->hide();
        m_table = new QTableWidget(0, 4, this);
        m_table->setObjectName(QStringLiteral("userTable"));
        m_table->setFixedSize(450, 300);
        m_table->setHorizontalHeaderLabels(
            {languageText(740), languageText(717), languageText(720), languageText(741)});
        m_table->horizontalHeader()->setStretchLastSection(true);
        m_table->setSelectionBehavior(QAbstractItemView::SelectRows);
        m_table->setEditTriggers(QAbstractItemView::NoEditTriggers);
        m_table->verticalHeader()->hide();
        auto *layout = static_cast<QVBoxLayout *>(this->layout());
        // The last item of the page's layout is the stretch from the constructor. Inserting before
        // it keeps the table at the top, and the login rows, inserted the same way later, come
        // below the table.
        layout->insertWidget(layout->count() - 1, m_table);
        if (type == 3 && !flag18 && !flag15) {
            // The logged-in account's own password, below the table.
            m_loginRows = new QWidget(this);
            auto *rows = new QVBoxLayout(m_loginRows);
            const auto row = [rows](QWidget *label, QWidget *control) {
                auto *h = new QHBoxLayout;
                h->addWidget(label);
                h->addSpacing(5);
                h->addWidget(control);
                h->addStretch();
                rows->addLayout(h);
            };
            // These widgets sat in the account group, which is hidden in this mode. Adding them to
            // the new layout moves them under m_loginRows, so the same members serve both modes.
            // The show calls also undo the hiding of the use-password choice that the constructor
            // does for PasswordAlwaysUsed.
            m_usePasswordLabel->show();
            m_usePassword->show();
            m_currentLabel->show();
            m_current->show();
            row(m_usePasswordLabel, m_usePassword);
            row(m_currentLabel, m_current);
            row(new QLabel(languageText(720), m_loginRows), m_password);
            row(new QLabel(languageText(721), m_loginRows), m_confirm);
            layout->insertWidget(layout->count() - 1, m_loginRows);
        }
    }
    if (type == 3) {
        m_rights[6]->hide();
        m_rights[5]->hide();
    } else {
        m_rights[6]->show();
        m_rights[5]->show();
        // On type 4 the channel group is hidden, so m_live takes the place of the preview check;
        // collectUser reads it for that type.
        if (type == 4) {
            m_channelGroup->hide();
            for (int bit : {6, 5, 4, 3, 1, 2, 7})
                m_rights[size_t(bit)]->hide();
            m_live->show();
        }
    }
    // This must follow the block above, which shows box 5 again for types other than 3.
    if (flag18)
        m_rights[5]->hide();
    m_currentRow = 0;

    const int family = familyCode();
    const bool family23 = family == 2 || family == 3;
    // The first branch that fits decides the limit, so the order matters. A type 0 device outside
    // families 2 and 3, without the edition flags tested first, gets 6. A type 3 device with none
    // of these flags falls through to the last branch and gets 8. The starting value of 13 stands
    // for the 8-13 editions, and for PasswordSixToThirteen when no earlier branch fits.
    int limit = 13;
    QString placeholder = QStringLiteral("Input 6-13 characters");
    if (!family23 && type != 3 && !Settings::instance()->editionFlag(EditionFlag::PasswordEightA) &&
        !flag15) {
        limit = 6;
        placeholder = languageText(722);
    } else if (flag15 && type == 0 && !family23) {
        limit = 6;
        placeholder = languageText(722);
    } else if (Settings::instance()->editionFlag(EditionFlag::PasswordLettersAndDigits) ||
               Settings::instance()->editionFlag(EditionFlag::PasswordEightToThirteen)) {
        placeholder = QStringLiteral("Input 8-13 characters");
    } else if (Settings::instance()->editionFlag(EditionFlag::PasswordUpToSixteenA) ||
               Settings::instance()->editionFlag(EditionFlag::PasswordUpToSixteenB)) {
        limit = 16;
        placeholder = QStringLiteral("Input 8-16 characters");
    } else if (!Settings::instance()->editionFlag(EditionFlag::PasswordSixToThirteen)) {
        limit = 8;
        placeholder = languageText(723);
    }
    for (LineEdit *edit : {m_password, m_confirm}) {
        edit->setMaxBytes(limit);
        edit->setPlaceholderText(placeholder);
    }
}

// The third column tells whether the account uses a password, with the same two texts as the
// choice in the form; the password itself is not shown.
void UsersPage::addTableRow(int number, const QByteArray &record)
{
    const int row = m_table->rowCount();
    m_table->insertRow(row);
    const QString cells[] = {
        QString::number(number), nameOf(record),
        languageText(record.at(UsePasswordOffset) ? 1494 : 1493),
        languageText(record.at(EnableOffset) ? 1494 : 1493)};
    for (int c = 0; c < 4; ++c) {
        auto *item = new QTableWidgetItem(cells[c]);
        item->setTextAlignment(Qt::AlignCenter);
        m_table->setItem(row, c, item);
    }
}

void UsersPage::addRecord(const QByteArray &record)
{
    if (!m_rightsMode) {
        // In table mode each record is kept, including those the table leaves out below, because
        // setParam sends the list as a whole.
        m_records.append(record);
        const QString name = nameOf(record);
        if (deviceType() != 3) {
            // Accounts without a name and "user7" are skipped. The number comes from the rows
            // already shown, so the numbering has no gaps.
            if (!name.isEmpty() && name != QLatin1String("user7"))
                addTableRow(m_table->rowCount() + 1, record);
        } else if (deviceInfo() && name == deviceInfo()->userName) {
            // A type 3 device shows just the logged-in account: the table is emptied first, so it
            // holds one row, and the password edits below are filled from the same record.
            m_table->setRowCount(0);
            addTableRow(1, record);
            const QString password = passwordOf(record);
            const bool used = record.at(UsePasswordOffset) != 0;
            for (LineEdit *edit : {m_password, m_confirm}) {
                edit->setText(password);
                edit->setEnabled(used);
            }
            // A byte other than 0 or 1 selects no entry. The code that stores the choice skips a
            // negative index, so such a byte goes back to the device as it was read.
            m_usePassword->setCurrentIndex(quint8(record.at(UsePasswordOffset)) < 2
                                               ? quint8(record.at(UsePasswordOffset))
                                               : -1);
        }
        return;
    }
    // Seven accounts at most are listed; those beyond go back to the device
    // as read, so that a save never deletes an account the page hides.
    if (m_listedCount >= ListedAccounts) {
        m_unlisted.append(record);
        return;
    }
    m_records.append(record);
    m_list->addItem(nameOf(record));
    m_list->item(m_list->count() - 1)->setSizeHint(QSize(60, 18));
    // The first account is selected and shown again after each added one. During a load the list's
    // row signal is disconnected, so this does not count as the user changing accounts.
    m_list->setCurrentRow(0);
    showUser(m_records.first());
    ++m_listedCount;
}

QString UsersPage::passwordOf(const QByteArray &record) const
{
    return AccountRecords::password(record, m_longPasswords);
}

// Drops all state of the previous load, reads the accounts and files them through addRecord. It
// then keeps copies of what was loaded, which later checks compare with the edited values.
int UsersPage::readValues(bool defaults)
{
    m_listedCount = 0;
    m_records.clear();
    m_unlisted.clear();
    m_loadUsePassword.clear();
    // The row signal is off while the list is cleared and refilled; its handler can collect the
    // form or ask for a password, which must not happen for rows moved by code. connectUserList
    // turns it on again.
    if (m_listConnected) {
        disconnect(m_list, &QListWidget::currentRowChanged, this,
                   &UsersPage::OnLbnSelchangeListUser);
        m_listConnected = false;
    }
    m_list->clear();
    if (m_table)
        m_table->setRowCount(0);
    m_currentRow = 0;
    // The head's count is not trusted (the accounts that arrive are) and
    // the head is never written back.
    RemoteConfig::ParamRead read;
    read.paramId = DODIV_PARAM_USERS;
    read.condition = RemoteConfig::ParamRead::NoCondition;
    read.headSize = HeadSize;
    read.elementSize = RecordSize;
    read.defaults = defaults;
    QList<QByteArray> accounts;
    const int result = RemoteConfig::readElements(session(), read, &accounts);
    for (const QByteArray &account : std::as_const(accounts))
        addRecord(account);
    // Accounts that arrived before a failure have been added already. Clearing m_loaded makes
    // setParam refuse, so a partial list is not written over the device's full one.
    if (result != 0) {
        m_loaded = false;
        setEnabled(false);
        return result;
    }
    // Storing the form overwrites the use-password bytes in m_records, so the values as loaded are
    // kept apart. collectUser and passwordFields need them to tell whether the choice has changed.
    for (int i = 0; i < m_records.size() && i < ListedAccounts; ++i)
        m_loadUsePassword.append(quint8(m_records.at(i).at(UsePasswordOffset)));
    // These two describe the first account as loaded and stay the same until the next read.
    // verifyPassword compares with them, so a password newly typed for that account is not yet the
    // one it asks for.
    m_firstUsesPassword = m_loadUsePassword.value(0, 0);
    m_firstPassword = m_records.isEmpty() ? QString() : passwordOf(m_records.first());
    m_loaded = true;
    setPageReady();
    setEnabled(true);
    return 0;
}

void UsersPage::connectUserList()
{
    // The flag guards against a second connection, which would run the handler twice for one row
    // change.
    if (!m_listConnected)
        connect(m_list, &QListWidget::currentRowChanged, this, &UsersPage::OnLbnSelchangeListUser);
    m_listConnected = true;
}

// Fills the whole form from one record. The control states come last because they depend on the
// name, the use-password choice and the channel checks set before.
void UsersPage::showUser(const QByteArray &record)
{
    m_enable->setCurrentIndex(AccountRecords::choiceRow(record, EnableOffset));
    m_usePassword->setCurrentIndex(AccountRecords::choiceRow(record, UsePasswordOffset));
    const QString password = passwordOf(record);
    m_password->setText(password);
    m_confirm->setText(AccountRecords::confirmation(record, m_longPasswords));
    m_name->setText(nameOf(record));
    m_current->clear();
    // Bit n of the word belongs to box n: a value of 5 checks boxes 0 and 2.
    const quint32 bits = qFromLittleEndian<quint32>(record.constData() + RightsOffset);
    for (int bit = 0; bit < RightBits; ++bit)
        m_rights[size_t(bit)]->setChecked((bits >> bit) & 1);
    // m_live mirrors the preview enable byte for all device types, though initPage shows it on
    // type 4 alone.
    m_live->setChecked(record.at(ChannelRightsTable[Preview].enable) != 0);
    const bool wide = deviceInfo() && deviceInfo()->channelCount() > 32;
    for (int c = 0; c < ChannelRights; ++c) {
        const ChannelRight &right = ChannelRightsTable[c];
        m_channelChecks[size_t(c)]->setChecked(record.at(right.enable) != 0);
        RecScheduleBox::Mask mask{};
        mask[0] = qFromLittleEndian<quint32>(record.constData() + right.word0);
        // Word 0 covers channels 1 to 32 and the further words lie in a separate field. Channel 33
        // is bit 0 of word 1, which is the first word of that field, hence the w - 1.
        if (wide) {
            for (int w = 1; w < RecScheduleBox::MaskWords; ++w)
                mask[size_t(w)] =
                    qFromLittleEndian<quint32>(record.constData() + right.words + 4 * (w - 1));
            m_channelBoxes[size_t(c)]->setCheckedBits(mask);
        } else {
            m_channelBoxes[size_t(c)]->setCheckedMask(int(mask[0]));
        }
    }
    m_isFirstRow = m_rightsMode && m_list->currentRow() == 0;
    updateControlStates();
}

// Sets the enabled states from the form's contents. It first enables everything and then
// restricts, so that nothing stays disabled from the account shown before.
void UsersPage::updateControlStates()
{
    m_usePassword->setEnabled(true);
    for (QWidget *w : {static_cast<QWidget *>(m_current), static_cast<QWidget *>(m_password),
                       static_cast<QWidget *>(m_confirm)})
        w->setEnabled(true);
    for (int bit = 0; bit < 8; ++bit)
        m_rights[size_t(bit)]->setEnabled(true);
    for (int c = 0; c < ChannelRights; ++c)
        m_channelChecks[size_t(c)]->setEnabled(true);
    if (m_usePassword->currentIndex() == 1) {
        // With a password in use, the current password can be typed for the account named "admin"
        // alone.
        m_current->setEnabled(m_name->text() == QLatin1String("admin"));
    } else {
        m_password->setEnabled(false);
        m_confirm->setEnabled(false);
    }
    // Table mode edits the login's own password and does not fill the name edit, so the test on
    // the name above must not decide here.
    if (!m_rightsMode)
        m_current->setEnabled(true);
    for (int c = 0; c < ChannelRights; ++c)
        m_channelBoxes[size_t(c)]->setEnabled(m_channelChecks[size_t(c)]->isChecked());
    // The first account in the list cannot be disabled here or have its rights changed. Disabling
    // a group also disables the boxes inside it.
    m_enable->setEnabled(!m_isFirstRow);
    m_rightsGroup->setEnabled(!m_isFirstRow);
    m_channelGroup->setEnabled(!m_isFirstRow);
}

// Moves the form from one account to another. The old account is verified, then collected, and
// only then is the new one shown; if either step refuses, the selection goes back to the old row
// and the form keeps its edits.
void UsersPage::OnLbnSelchangeListUser()
{
    const int row = m_list->currentRow();
    if (row < 0 || row == m_currentRow || row >= m_records.size())
        return;
    // The check comes before collecting because verifyPassword compares the form with the record
    // as it was before the edits.
    if (passwordForm() && !verifyPassword()) {
        // Without the blocker, putting the old row back would call this handler again.
        const QSignalBlocker quiet(m_list);
        m_list->setCurrentRow(m_currentRow);
        return;
    }
    // m_currentRow must still be the old row here: it selects the record that receives the form,
    // and nameTaken uses it to leave out the account's own name.
    if (m_currentRow < m_records.size() && !collectUser(&m_records[m_currentRow])) {
        const QSignalBlocker quiet(m_list);
        m_list->setCurrentRow(m_currentRow);
        return;
    }
    m_list->item(m_currentRow)->setText(nameOf(m_records.at(m_currentRow)));
    m_currentRow = row;
    showUser(m_records.at(row));
}

// One ASCII letter, digit or underscore anywhere is enough: "a b" passes, while an empty name or
// one of spaces does not.
bool UsersPage::nameAccepted(const QString &name) const
{
    for (QChar c : name) {
        if (c.unicode() < 0x80 && (c.isLetterOrNumber() || c == QLatin1Char('_')))
            return true;
    }
    return false;
}

// The comparison is exact, so "Admin" and "admin" are two names. Accounts beyond the listed ones
// count too, since they are saved along with the others.
bool UsersPage::nameTaken(const QString &name) const
{
    for (int i = 0; i < m_records.size(); ++i) {
        if (i != m_currentRow && nameOf(m_records.at(i)) == name)
            return true;
    }
    for (const QByteArray &record : m_unlisted) {
        if (nameOf(record) == name)
            return true;
    }
    return false;
}

bool UsersPage::askName(int textId)
{
    Dialog_Base box(new Widget_ConfirmBox(languageText(textId)), languageText(1631), this);
    return box.exec() == RESULT_YES;
}

// Checks the name when the edit is left; 0 means there is nothing to report. Table mode has no
// name to edit and returns at once.
void UsersPage::OnEnKillfocusEditUsername()
{
    if (!m_rightsMode || m_currentRow >= m_records.size())
        return;
    const QString name = m_name->text();
    int message = 0;
    if (!nameAccepted(name))
        message = name.isEmpty() ? 742 : 743;
    else if (nameTaken(name))
        message = 744;
    if (!message)
        return;
    const bool yes = askName(message);
    // Either answer puts the record's name back, so an unfit name does not stay in the edit. Yes
    // just returns the focus for another try.
    m_name->setText(nameOf(m_records.at(m_currentRow)));
    if (yes)
        m_name->setFocus();
}

void UsersPage::OnCbnSelchangeComboUsepsw()
{
    // This only shows a message, for "admin" on a type 3 device with a full list, when the choice
    // differs from the stored one. The change itself stands, and the control states are updated in
    // any case.
    if (deviceType() == 3 && m_records.size() == ListedAccounts && !passwordForm() &&
        m_currentRow < m_records.size() &&
        m_usePassword->currentIndex() != m_records.at(m_currentRow).at(UsePasswordOffset) &&
        m_name->text() == QLatin1String("admin"))
        toast(languageText(1830));
    updateControlStates();
}

void UsersPage::toast(const QString &message) const
{
    // Without a message helper the text is dropped, and callers still go on to return their
    // failure.
    if (Model_MsgHelper *toasts = Service::getMsgHelper())
        toasts->showMessage(message);
}

void UsersPage::writePasswords(QByteArray *record) const
{
    // Only the pair of fields that the device uses is written; the other pair keeps the bytes it
    // was read with.
    if (m_longPasswords) {
        writeText(record, LongPassword, 32, m_password->text());
        writeText(record, LongConfirm, 32, m_confirm->text());
    } else {
        writeText(record, ShortPassword, 8, m_password->text());
        writeText(record, ShortConfirm, 8, m_confirm->text());
    }
}

// Checks the form and stores it in the record. All checks come before the first write, so a false
// return leaves the record as it was and callers can simply stop.
bool UsersPage::collectUser(QByteArray *record)
{
    const QString name = m_name->text();
    if (name.isEmpty())
        return false;
    // The name edit's own check, again at Save: a name of spaces only, or
    // one another account has, never reaches the device.
    if (!nameAccepted(name)) {
        toast(languageText(743));
        return false;
    }
    if (nameTaken(name)) {
        toast(languageText(744));
        return false;
    }
    const bool inUse = m_usePassword->currentIndex() == 1;
    // While no password is in use both edits are disabled, so a difference between them does not
    // hold up the save.
    if (inUse && m_password->text() != m_confirm->text()) {
        toast(languageText(656));
        return false;
    }
    if (deviceType() == 3 && !passwordForm()) {
        // Changing whether "admin" uses a password needs the password of the current login in
        // m_current. The choice is compared with the loaded value: if 1 was loaded and the choice
        // is now 0, the password is asked for; back at 1 it is not.
        if (name == QLatin1String("admin") &&
            m_usePassword->currentIndex() != m_loadUsePassword.value(0, 0) &&
            (!deviceInfo() || m_current->text() != deviceInfo()->password)) {
            toast(languageText(1791));
            return false;
        }
        // An empty password is refused for an account that uses one if the first account had a
        // password when loaded.
        if (inUse && m_password->text().isEmpty() && !m_firstPassword.isEmpty()) {
            toast(languageText(788));
            return false;
        }
        if (name != QLatin1String("admin"))
            m_current->setEnabled(false);
    }
    // An index of -1 means that no entry is selected; the record then keeps its byte.
    if (m_enable->currentIndex() >= 0)
        (*record)[EnableOffset] = char(m_enable->currentIndex());
    if (m_usePassword->currentIndex() >= 0)
        (*record)[UsePasswordOffset] = char(m_usePassword->currentIndex());
    writeText(record, NameOffset, NameWidth, name);
    writePasswords(record);
    quint32 bits = 0;
    // Hidden boxes are included: they still hold what showUser set, so rights that the page does
    // not show keep their values.
    for (int bit = 0; bit < RightBits; ++bit)
        bits |= (m_rights[size_t(bit)]->isChecked() ? 1u : 0u) << bit;
    qToLittleEndian(bits, record->data() + RightsOffset);
    const bool camera = deviceType() == 4;
    for (int c = 0; c < ChannelRights; ++c) {
        const ChannelRight &right = ChannelRightsTable[c];
        const bool on = c == Preview && camera ? m_live->isChecked()
                                               : m_channelChecks[size_t(c)]->isChecked();
        (*record)[right.enable] = char(on ? 1 : 0);
        // Bits of channels the device does not have (no button shows them)
        // go back as read.
        RecScheduleBox *box = m_channelBoxes[size_t(c)];
        const RecScheduleBox::Mask &mask = box->checkedMask();
        for (int w = 0; w < RecScheduleBox::MaskWords; ++w) {
            char *word = record->data() + (w == 0 ? right.word0 : right.words + 4 * (w - 1));
            // Counts how many of this word's 32 bits have a button. With 40 channels word 0 gives
            // 32, word 1 gives 8 and so the mask 0xff, and word 2 gives -24, raised to 0, so
            // nothing in it changes. A full word is a case of its own because shifting a 32-bit
            // value by 32 is undefined.
            const int shown = qBound(0, box->buttonCount() - 32 * w, 32);
            const quint32 buttons = shown == 32 ? 0xffffffffu : (1u << shown) - 1;
            const quint32 kept = qFromLittleEndian<quint32>(word) & ~buttons;
            qToLittleEndian(kept | (mask[size_t(w)] & buttons), word);
        }
    }
    return true;
}

// Finds the account with the login's name and returns its index, or -1 if none has it or there is
// no device information.
int UsersPage::findLoginRecord() const
{
    if (!deviceInfo())
        return -1;
    for (int i = 0; i < m_records.size(); ++i) {
        if (nameOf(m_records.at(i)) == deviceInfo()->userName)
            return i;
    }
    return -1;
}

// Table mode's counterpart to collectUser: it changes the password fields and the use-password
// byte of the login's record and leaves name, rights and enable byte as read.
bool UsersPage::storeLoginUserPassword()
{
    const int i = findLoginRecord();
    if (i < 0)
        return false;
    QByteArray &record = m_records[i];
    writePasswords(&record);
    if (m_usePassword->currentIndex() >= 0)
        record[UsePasswordOffset] = char(m_usePassword->currentIndex());
    return true;
}

// Stores the pending edits in the records and writes the complete list. It returns 1 when the page
// is not loaded or the form is refused, and 0 without writing when there is nothing to send.
int UsersPage::setParam()
{
    if (!session() || !deviceInfo() || !m_loaded)
        return 1;
    // Type 3 devices with m_rightsByteOne set take the same path as the other types. The
    // difference is in table mode, where the remaining type 3 devices can save the login's
    // password.
    if (deviceType() != 3 || m_rightsByteOne) {
        if (!m_rightsMode) {
            // The table offers nothing to edit: nothing is written.
            return 0;
        }
        if (m_currentRow >= m_records.size() || !collectUser(&m_records[m_currentRow]))
            return 1;
        m_list->item(m_currentRow)->setText(nameOf(m_records.at(m_currentRow)));
    } else if (!m_rightsMode) {
        // No account of the login's name: nothing of the page's to write.
        if (!storeLoginUserPassword())
            return 0;
    } else {
        if (m_currentRow >= m_records.size() || !collectUser(&m_records[m_currentRow]))
            return 1;
    }
    if (m_records.isEmpty())
        return 0;
    // m_records took the first accounts in the order they arrived and m_unlisted the rest, so
    // joining them in this order restores the device's own order. The count passed below must
    // cover both parts.
    const QByteArray elements = m_records.join() + m_unlisted.join();
    return RemoteConfig::writeList(session(), DODIV_PARAM_USERS, elements,
                                   int(m_records.size() + m_unlisted.size()));
}

// Asks for the first account's password before the user may leave an edited account. It returns
// true without asking if that account used no password when loaded, or if the form shows no
// change.
bool UsersPage::verifyPassword()
{
    if (m_firstUsesPassword == 0)
        return true;
    if (m_currentRow < m_records.size()) {
        const QByteArray &record = m_records.at(m_currentRow);
        const bool unchanged = m_enable->currentIndex() == record.at(EnableOffset) &&
                               m_usePassword->currentIndex() == record.at(UsePasswordOffset) &&
                               m_name->text() == nameOf(record);
        if (unchanged) {
            // For "admin" the password edit is compared with the first account's loaded password.
            // For other accounts it may match either the short or the long field of their own
            // record.
            const bool admin = m_name->text() == QLatin1String("admin");
            if (admin && m_password->text() == m_firstPassword)
                return true;
            if (!admin && (m_password->text() == AccountRecords::password(record, false) ||
                           m_password->text() == AccountRecords::password(record, true)))
                return true;
        }
    }
    // The whole device password can be typed: 32 characters on devices
    // with long passwords.
    auto *check = new CheckCurrentPassword(m_longPasswords ? 32 : 8);
    Dialog_Base box(check, QStringLiteral("Password Verification"), this);
    box.activateWindow();
    box.raise();
    const int result = box.exec();
    // The dialog hands over its result object, which is deleted here, so the text has to be copied
    // out first. Without an object the entered text is empty, and deleting null does nothing.
    QObject *entry = box.resultObject();
    const QString entered = entry ? entry->property("text").toString() : QString();
    delete entry;
    if (result != RESULT_ACCEPTED)
        return false;
    if (entered == m_firstPassword)
        return true;
    toast(QStringLiteral(
        "There was an error with your current password. Please re-enter your password."));
    return false;
}

// Gathers the form's password entries as plain values for the password rules, which can then work
// without access to the widgets.
PasswordRuleInput UsersPage::passwordFields() const
{
    PasswordRuleInput in;
    // In table mode the account edited is the logged-in one.
    in.userName = m_rightsMode || !deviceInfo() ? m_name->text() : deviceInfo()->userName;
    in.password = m_password->text();
    in.confirm = m_confirm->text();
    in.currentPassword = m_current->text();
    in.inUse = m_usePassword->currentIndex() == 1;
    // This compares the first record's byte with the one loaded. A choice changed in the form does
    // not count until it has been stored in that record, by collectUser or by
    // storeLoginUserPassword.
    in.firstAccountInUseUnchanged =
        !m_records.isEmpty() &&
        quint8(m_records.first().at(UsePasswordOffset)) == m_loadUsePassword.value(0, -1);
    return in;
}

void UsersPage::focusPasswordField(PasswordRuleOutcome::Field field)
{
    switch (field) {
    case PasswordRuleOutcome::PasswordField:
        m_password->setFocus();
        break;
    case PasswordRuleOutcome::ConfirmField:
        m_confirm->setFocus();
        break;
    case PasswordRuleOutcome::CurrentField:
        m_current->setFocus();
        break;
    }
}

void UsersPage::resetPasswordEntry(bool clearText)
{
    // The use-password choice stays as the user left it: turning it off
    // here would save the account without any password.
    if (clearText)
        clearPasswordFields();
}

// Both edits are emptied together so that password and confirmation still match each other
// afterwards.
void UsersPage::clearPasswordFields()
{
    m_password->clear();
    m_confirm->clear();
}
