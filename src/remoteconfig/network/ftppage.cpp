/*
 * Edits a device's FTP upload settings and runs a test upload with the values as typed, saved or
 * not. The constructor ties the controls to offsets in the record's form, getParam fills them from
 * the device, and setParam checks them, rebuilds the record and writes it. Cameras take a second
 * path: an extra element carries two option flags, and the test controls are hidden. A test is
 * sent through m_command, and its reply arrives later in customEvent, so getParam refuses to
 * reload a recorder's page while one is pending.
 */
#include "ftppage.h"

#include "servicetest.h"

#include "remoteconfig/framework/paramwidgets.h"
#include "remoteconfig/framework/remotedeviceinfo.h"

#include "core/languagetable.h"
#include "core/settings.h"
#include "device/configrecords.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QIntValidator>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>
#include <QtEndian>

#include <cstddef>

using namespace RemoteConfig;

namespace {

constexpr int TestCommand = 323;
constexpr int TestTimeoutMs = 120000;
constexpr int OptionsOffset = int(offsetof(FtpExtParam, options));

// FtpTestBlock
constexpr int TestServer = 0;
// The block holds the server at 0 to 35, the port at 36 to 39, the user at 40 to 75 and the
// password at 76 to 111; the bytes after that stay zero.
constexpr int TestPort = 36;
constexpr int TestUser = 40;
constexpr int TestPassword = 76;
// Size of each text field in the block, not an offset; it equals TestPort because the port follows
// the first text.
constexpr int TestText = 36;

LineEdit *edit(int maxBytes, const char *name)
{
    return formEdit(name, maxBytes, 180);
}

} // namespace

FTPPage::FTPPage(QWidget *parent)
    : ParamDlg(parent), m_record(DODIV_PARAM_FTP, int(sizeof(FtpParam))), m_mode(new ComboBox),
      m_server(edit(15, "server")), m_port(edit(5, "port")), m_user(edit(63, "user")),
      m_password(edit(63, "password")), m_limit(edit(2, "limit")),
      m_pathLabel(new QLabel(languageText(1467))), m_path(edit(95, "path")),
      m_test(new QPushButton(languageText(1468))),
      m_options{new CheckBox(this), new CheckBox(this)}
{
    setObjectName(QStringLiteral("pageWidget"));
    infoLabel()->setText(languageText(1459));
    m_mode->setFixedSize(180, 23);
    m_password->setEchoMode(QLineEdit::Password);
    m_limit->setFixedSize(150, 23);
    m_test->setFixedSize(120, 23);
    m_options[0]->setText(languageText(2001));
    m_options[1]->setText(languageText(2002));
    m_options[0]->hide();
    m_options[1]->hide();

    auto *grid = new QGridLayout;
    grid->setHorizontalSpacing(10);
    grid->setVerticalSpacing(8);
    grid->addWidget(new QLabel(languageText(1460)), 0, 0);
    grid->addWidget(m_mode, 0, 1);
    grid->addWidget(new QLabel(languageText(1461)), 1, 0);
    grid->addWidget(m_server, 1, 1);
    grid->addWidget(new QLabel(languageText(1462)), 2, 0);
    grid->addWidget(m_port, 2, 1);
    grid->addWidget(new QLabel(languageText(1463)), 3, 0);
    grid->addWidget(m_user, 3, 1);
    grid->addWidget(new QLabel(languageText(1464)), 4, 0);
    grid->addWidget(m_password, 4, 1);
    // The upload limit is kept in the record but never offered.
    m_limitRow = new QWidget(this);
    auto *limit = new QHBoxLayout(m_limitRow);
    limit->setContentsMargins(0, 0, 0, 0);
    limit->addWidget(new QLabel(languageText(1465)));
    limit->addWidget(m_limit);
    limit->addWidget(new QLabel(languageText(1466)));
    m_limitRow->hide();
    grid->addWidget(m_limitRow, 5, 0, 1, 2);
    auto *path = new QHBoxLayout;
    path->addWidget(m_path);
    path->addSpacing(20);
    path->addWidget(m_test);
    grid->addWidget(m_pathLabel, 6, 0);
    grid->addLayout(path, 6, 1);
    grid->addWidget(m_options[0], 7, 0);
    grid->addWidget(m_options[1], 7, 1);

    auto *indent = new QHBoxLayout;
    indent->addSpacing(40);
    indent->addLayout(grid);
    indent->addStretch();
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(infoLabel());
    layout->addSpacing(30);
    layout->addLayout(indent);
    layout->addStretch();

    FieldForm &form = m_record.form();
    // Offsets and sizes come from FtpParam, so a control and its place in the record are matched
    // here and nowhere else in the page.
    form.addList(m_mode, offsetof(FtpParam, mode), 4);
    form.addText(m_server, offsetof(FtpParam, server), sizeof FtpParam::server, TextCoding::Utf8);
    form.addDecimal(m_port, offsetof(FtpParam, port), 4, 0, 65535);
    form.addText(m_user, offsetof(FtpParam, user), sizeof FtpParam::user, TextCoding::Utf8);
    form.addText(m_password, offsetof(FtpParam, password), sizeof FtpParam::password,
                 TextCoding::Utf8);
    form.addDecimal(m_limit, offsetof(FtpParam, limit), 4, 0, 10);
    form.addText(m_path, offsetof(FtpParam, path), sizeof FtpParam::path, TextCoding::Utf8);
    connect(m_mode, &QComboBox::currentIndexChanged, this, &FTPPage::OnCurrentIndexChanged);
}

void FTPPage::initPage()
{
    m_mode->clear();
    m_mode->addItems({languageText(1493), languageText(1494)});
    m_mode->setCurrentIndex(0);
    // The standard FTP port, shown until a read brings the device's own value.
    m_port->setText(QStringLiteral("21"));
    if (camera()) {
        m_test->hide();
        m_pathLabel->hide();
        m_path->hide();
        m_options[0]->show();
    }
}

// Mode 0 is off and greys out the fields and the test button; the mode box itself stays usable.
// Clearing the list in initPage reports -1, which is ignored.
void FTPPage::OnCurrentIndexChanged(int index)
{
    if (index == -1)
        return;
    const bool on = index != 0;
    for (QWidget *w : {static_cast<QWidget *>(m_server), static_cast<QWidget *>(m_port),
                       static_cast<QWidget *>(m_user), static_cast<QWidget *>(m_password),
                       static_cast<QWidget *>(m_limit), static_cast<QWidget *>(m_path),
                       static_cast<QWidget *>(m_test)})
        w->setEnabled(on);
}

int FTPPage::getParam()
{
    if (!camera() && m_command.replyPending())
        return 1;
    // Cameras also ask for the option element; a size of 0 asks for none.
    const int result =
        m_record.query(session(), false, camera() ? int(sizeof(FtpExtParam)) : 0);
    if (result != 0) {
        setEnabled(false);
        return 1;
    }
    // Called directly because the box sends no signal when the mode read equals the one already
    // shown.
    OnCurrentIndexChanged(m_mode->currentIndex());
    if (camera()) {
        const quint8 options = quint8(m_record.element().at(OptionsOffset));
        m_options[0]->setChecked(options & 0x2);
        // The first box follows bit 1, the second any value above 3: 2 checks the first, 4 the
        // second, 6 both. initPage shows just the first box; the second still carries its value
        // from read to save.
        m_options[1]->setChecked(options > 3);
    }
    setEnabled(true);
    // Has to follow setEnabled(true), which would otherwise undo the disabling for a waiting test.
    if (m_command.attach(session(), TestCommand)) {
        // A test from an earlier window still waits: this page shows it.
        setEnabled(false);
        m_command.setReplyPending(true);
    }
    setPageReady();
    return 0;
}

// Writes nothing unless an earlier read succeeded, since the record is rebuilt from what was read.
// A refused field gets its message and ends the save.
int FTPPage::setParam()
{
    if (!session() || !deviceInfo() || !m_record.loaded())
        return 1;
    if (QWidget *refused = m_record.refusal()) {
        FieldForm::refuse(refused, refused->toolTip());
        return 1;
    }
    // Switched on without a server the device would report "saved" and
    // upload nowhere.
    if (m_mode->currentIndex() != 0 && m_server->text().trimmed().isEmpty()) {
        FieldForm::refuse(m_server, noServerText());
        return 1;
    }
    QByteArray head = m_record.build();
    // Head and element each begin with their own size as a little-endian 32-bit value.
    qToLittleEndian(qint32(sizeof(FtpParam)), head.data());
    QByteArray element;
    if (camera()) {
        element = m_record.element();
        qToLittleEndian(qint32(sizeof(FtpExtParam)), element.data());
        element[OptionsOffset] =
            char((m_options[0]->isChecked() ? 2 : 0) + (m_options[1]->isChecked() ? 4 : 0));
    }
    return m_record.write(session(), head, element);
}

// Returns 1 without sending if the server, user or password is empty, or if the port or a text is
// refused. The block is built from the edits, not from the record, so settings can be tried before
// they are saved.
int FTPPage::OnBtnFTPTest()
{
    if (m_server->text().isEmpty() || m_user->text().isEmpty() || m_password->text().isEmpty())
        return 1;
    int port = 0;
    if (!ServiceTest::portValue(m_port->text(), ServiceTest::fieldName(languageText(1462)),
                                &port))
        return 1;
    QByteArray block(TestBlockSize, '\0');
    qToLittleEndian(qint32(port), block.data() + TestPort);
    const struct
    {
        int offset;
        LineEdit *edit;
        int label;
    } texts[] = {
        {TestServer, m_server, 1461},
        {TestUser, m_user, 1463},
        {TestPassword, m_password, 1464},
    };
    // User and password may have up to 63 bytes in the record but get 36-byte fields here, so a
    // text that saves well can still stop the test.
    for (const auto &t : texts) {
        if (!ServiceTest::putText(&block, t.offset, TestText, t.edit->text(),
                                  ServiceTest::fieldName(languageText(t.label)), TextCoding::Utf8))
            return 1;
    }
    return m_command.send(session(), TestCommand, block, ServiceTest::replyTimeout(TestTimeoutMs));
}

int FTPPage::startOperation(Operation operation)
{
    return operation == FtpTest ? OnBtnFTPTest() : 1;
}

RemoteConfig::RemoteCommand *FTPPage::command(Operation operation)
{
    return operation == FtpTest ? &m_command : nullptr;
}

QList<QPair<RemoteConfig::RemoteCommandPage::Operation, QAbstractButton *>>
FTPPage::operationButtons()
{
    return {{FtpTest, m_test}};
}

// Counterpart of the attach in getParam, by which a later page can pick up a test still waiting.
void FTPPage::detachReplyReceivers()
{
    m_command.detach(session());
}

// Events that are not the test's reply go on to ParamDlg.
void FTPPage::customEvent(QEvent *event)
{
    if (m_command.takeReply(event)) {
        tellWindowOfReply(this);
        return;
    }
    ParamDlg::customEvent(event);
}
