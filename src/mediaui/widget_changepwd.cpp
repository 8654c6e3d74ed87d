/*
 * Lets the user type a new password twice and writes it into the first user record of a device.
 * The OK button runs validate, queryUsers and writeUsers in that order, each only if the one
 * before succeeded, because writeUsers patches the records that queryUsers has collected. The
 * device layer delivers those records through static callbacks, which get the widget back as their
 * user pointer. A private copy of the device takes the new password; it goes out with doneRequest
 * on success and otherwise stays with the widget.
 */
#include "mediaui/widget_changepwd.h"

#include "core/languagetable.h"
#include "core/settings.h"
#include "device/deviceblocks.h"
#include "device/devicefacade.h"
#include "device/ludevice.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolTip>
#include <QVBoxLayout>

#include <algorithm>
#include <cstring>

namespace {

constexpr int UsersParam = 505;
constexpr int PasswordOffset = 8;
constexpr int ConfirmOffset = 16;
// Bytes written of each password field: the text and zeros up to seven;
// the eighth stays as the device delivered it.
constexpr int PasswordBytes = 7;
constexpr int UsePasswordOffset = 34;
constexpr int LongPasswordOffset = 80;
constexpr int LongConfirmOffset = 112;
// The furthest write ends at 112 + 32 = 144, well inside a user record of 272 bytes.
constexpr int LongPasswordBytes = 32;
constexpr int LongPasswordsBit = 0x08;
// Six characters leave at least one zero byte at the end of the seven that are written.
constexpr int MaxPasswordLength = 6;
// Tool tip of a password with a character the device's record cannot hold.
constexpr int AsciiOnlyText = 93600;

// The text is printable ASCII (validate refuses anything else).
void putPassword(QByteArray &record, int offset, const QString &text, int bytes)
{
    const QByteArray ascii = text.toLatin1().left(bytes);
    // The whole range is cleared first so that nothing of a longer old password survives: "xyz"
    // over "abcdef" leaves three letters and four zeros.
    std::memset(record.data() + offset, 0, size_t(bytes));
    std::memcpy(record.data() + offset, ascii.constData(), size_t(ascii.size()));
}

// Accepts 0x20 to 0x7e. An empty text passes as well, so validate tests for that first.
bool printableAscii(const QString &text)
{
    return std::all_of(text.cbegin(), text.cend(),
                       [](QChar c) { return c.unicode() >= 0x20 && c.unicode() < 0x7f; });
}

void tipAt(QLineEdit *edit, int textId)
{
    edit->setFocus(Qt::OtherFocusReason);
    QToolTip::showText(edit->mapToGlobal(QPoint(0, 0)), languageText(textId), edit);
}

} // namespace

Widget_ChangePwd::Widget_ChangePwd(LUDevice *device, QWidget *parent)
    : Widget_DialogBase(parent), m_info(new QLabel(languageText(868), this)),
      m_newPassword(new QLineEdit(this)), m_confirmPassword(new QLineEdit(this)),
      m_ok(new QPushButton(languageText(1495), this)),
      m_cancel(new QPushButton(languageText(1496), this))
{
    setMinimumSize(327, 180);
    // Without a device the dialog still opens, but m_copy stays null and OK ends in ChangeFailed.
    if (device) {
        m_copy = new LUDevice;
        *m_copy = *device;
        // Set explicitly, so that the copy carries the device's ID whatever the assignment does
        // with it.
        m_copy->ID = device->ID;
        // Only bit 3 counts: a flags byte of 0x0c turns the long fields on, 0x04 does not.
        m_longPasswords = DeviceBlocks::u8(device->devInfo, DevInfo::Flags228) & LongPasswordsBit;
    }
    m_info->setStyleSheet(QStringLiteral("color:red;"));
    m_info->setAlignment(Qt::AlignCenter);
    m_info->setWordWrap(true);
    for (QLineEdit *edit : {m_newPassword, m_confirmPassword}) {
        edit->setMaxLength(MaxPasswordLength);
        edit->setEchoMode(QLineEdit::Password);
        edit->setObjectName(QStringLiteral("lineedit"));
    }
    m_ok->setObjectName(QStringLiteral("pushbutton"));
    m_cancel->setObjectName(QStringLiteral("pushbutton"));
    auto *grid = new QGridLayout;
    grid->addWidget(new QLabel(languageText(867), this), 0, 0);
    grid->addWidget(m_newPassword, 0, 1);
    grid->addWidget(new QLabel(languageText(869), this), 1, 0);
    grid->addWidget(m_confirmPassword, 1, 1);
    grid->setColumnStretch(0, 1);
    grid->setColumnStretch(1, 2);
    auto *buttons = new QHBoxLayout;
    buttons->setContentsMargins(0, 10, 0, 0);
    buttons->addStretch(1);
    buttons->addWidget(m_ok, 2);
    buttons->addWidget(m_cancel, 2);
    buttons->addStretch(1);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_info, 3);
    layout->addLayout(grid, 3);
    layout->addLayout(buttons, 2);
    connect(m_ok, &QPushButton::clicked, this, &Widget_ChangePwd::OnModifyPwd);
    connect(m_cancel, &QPushButton::clicked, this, &Widget_ChangePwd::OnCancel);
}

Widget_ChangePwd::~Widget_ChangePwd()
{
    // A copy not handed over is still ours.
    if (!m_handedOver)
        delete m_copy;
}

QString Widget_ChangePwd::factoryPassword()
{
    return Settings::distValue(QStringLiteral("function-customize/device_factory_password")).toString();
}

void Widget_ChangePwd::setNewPasswordFocus()
{
    m_newPassword->setFocus(Qt::OtherFocusReason);
}

// Stops at the first rule that fails, moves the focus to the field concerned and shows the reason
// there. The device copy is touched only after all rules have passed.
bool Widget_ChangePwd::validate()
{
    const QString password = m_newPassword->text();
    if (password.isEmpty()) {
        tipAt(m_newPassword, 865);
        return false;
    }
    if (!printableAscii(password)) {
        tipAt(m_newPassword, AsciiOnlyText);
        return false;
    }
    const QString factory = factoryPassword();
    // The default itself is refused, since replacing it is the purpose of the dialog.
    if (!factory.isEmpty() && password == factory) {
        tipAt(m_newPassword, 866);
        return false;
    }
    if (password != m_confirmPassword->text()) {
        tipAt(m_confirmPassword, 864);
        return false;
    }
    if (m_copy)
        m_copy->Password = password;
    return true;
}

void Widget_ChangePwd::OnModifyPwd()
{
    if (!validate())
        return;
    m_state = Changing;
    if (m_copy && queryUsers() && writeUsers()) {
        m_state = Changed;
        // Set before the signal: a receiver may delete the copy, and the destructor must not
        // delete it again.
        m_handedOver = true;
        emit doneRequest(RESULT_ACCEPTED, m_copy);
        return;
    }
    m_state = ChangeFailed;
    // Accepted with null means that the user confirmed but the change failed, which the receiver
    // can tell from a cancel. The copy remains ours.
    emit doneRequest(RESULT_ACCEPTED, nullptr);
}

void Widget_ChangePwd::OnCancel()
{
    emit doneRequest(RESULT_CANCEL, nullptr);
}

void Widget_ChangePwd::headElement(const void *data, void *user)
{
    // This QByteArray constructor copies the bytes, so data need not outlive the callback. It must
    // point to at least UsersHeadSize bytes, the size queryUsers asks for.
    static_cast<Widget_ChangePwd *>(user)->m_head =
        QByteArray(static_cast<const char *>(data), UsersHeadSize);
}

void Widget_ChangePwd::userElement(const void *data, void *user)
{
    static_cast<Widget_ChangePwd *>(user)->m_users.append(
        QByteArray(static_cast<const char *>(data), UserRecordSize));
}

bool Widget_ChangePwd::queryUsers()
{
    // A second attempt must not append to the records of the first, or writeUsers would send them
    // twice.
    m_users.clear();
    ParamQueryRequest request{};
    request.param_id = UsersParam;
    request.head_size = UsersHeadSize;
    request.head_callback = &Widget_ChangePwd::headElement;
    request.element_size = UserRecordSize;
    request.element_callback = &Widget_ChangePwd::userElement;
    request.user = this;
    // The element callbacks must have run by the time this returns, because writeUsers uses
    // m_users right afterwards.
    return DevQueryParam(static_cast<QLUFactory *>(m_copy->getSession()), &request) == 0;
}

bool Widget_ChangePwd::writeUsers()
{
    // Without any record there is no first account to change, even if the query itself succeeded.
    if (m_users.isEmpty())
        return false;
    QByteArray &first = m_users.first();
    // Both fields receive the same text, as validate has found the two inputs equal.
    putPassword(first, PasswordOffset, m_newPassword->text(), PasswordBytes);
    putPassword(first, ConfirmOffset, m_confirmPassword->text(), PasswordBytes);
    if (m_longPasswords) {
        putPassword(first, LongPasswordOffset, m_newPassword->text(), LongPasswordBytes);
        putPassword(first, LongConfirmOffset, m_confirmPassword->text(), LongPasswordBytes);
    }
    first[UsePasswordOffset] = 1;
    // All records go back, the unchanged ones too, laid end to end: three users make 816 bytes
    // with an element count of 3.
    QByteArray elements;
    for (const QByteArray &record : std::as_const(m_users))
        elements += record;
    ParamSetRequest request{};
    request.paramId = UsersParam;
    // The request only borrows this buffer, so elements has to stay alive and unchanged until
    // DevSetParam returns.
    request.elements = elements.constData();
    request.elementCount = qint32(m_users.size());
    return DevSetParam(static_cast<QLUFactory *>(m_copy->getSession()), &request) == 0;
}
