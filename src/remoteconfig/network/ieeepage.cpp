/*
 * Shows and saves the 802.1X record, which carries the account fields, the presence bytes, one
 * certificate buffer and two request bytes in a single block. getParam fills m_block and the
 * widgets; scan only remembers a path, while install and remove put a request into m_block and
 * save at once. setParam merges the form into a copy of m_block and makes that copy the new
 * m_block when the device accepts it. Nothing is sent before a read has succeeded.
 */
#include "ieeepage.h"

#include "remoteconfig/framework/paramexchange.h"
#include "remoteconfig/framework/paramwidgets.h"
#include "remoteconfig/framework/remotesetwidget.h"

#include "device/ludevice.h"

#include "core/languagetable.h"
#include "device/configrecords.h"
#include "device/devicefacade.h"
#include "widgets/dialog_base.h"
#include "widgets/widget_confirmbox.h"

#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <QtEndian>

#include <cstddef>
#include <cstring>

using namespace RemoteConfig;

namespace {

constexpr int BlockSize = int(sizeof(Ieee8021xParam));
constexpr int PresenceOffset = offsetof(Ieee8021xParam, ca_present);
constexpr int DeleteOffset = offsetof(Ieee8021xParam, delete_request);
constexpr int InstallOffset = offsetof(Ieee8021xParam, install_request);
constexpr int CertificateOffset = offsetof(Ieee8021xParam, certificate);
// The header states the size as a plain number; this stops the build if the record's field ever
// differs from it, since install clears and copies by that number.
static_assert(IEEEPage::CertificateSize == int(sizeof Ieee8021xParam::certificate));

// Holds the one chooser that setFileChooser replaces and scan calls. It is built on first use and
// starts empty, and an empty one makes scan open the dialog instead.
IEEEPage::FileChooser &fileChooser()
{
    static IEEEPage::FileChooser chooser;
    return chooser;
}

QString chooseInDialog(QWidget *parent, const QString &startFolder)
{
    auto *files = new QFileDialog;
    files->setDirectory(startFolder);
    files->setNameFilter(QStringLiteral("Crt File(*.crt*)"));
    Dialog_Base host(files, languageText(119), parent);
    host.setFixedSize(600, 400);
    // The selection is read while the host still exists; any other way of closing it leaves this
    // empty, which scan takes as no choice.
    QString chosen;
    // The chooser's own OK ends the host with 1.
    if (host.exec() == 1 && !files->selectedFiles().isEmpty())
        chosen = files->selectedFiles().constFirst();
    return chosen;
}

} // namespace

void IEEEPage::setFileChooser(FileChooser chooser)
{
    fileChooser() = std::move(chooser);
}

IEEEPage::IEEEPage(QWidget *parent)
    : ParamDlg(parent), m_enable(new CheckBox(this)), m_version(new ComboBox(this)),
      m_user(new LineEdit(this, 1000)), m_password(new LineEdit(this, 1000)),
      m_block(BlockSize, '\0')
{
    setObjectName(QStringLiteral("pageWidget"));
    infoLabel()->setText(QString());
    m_enable->setObjectName(QStringLiteral("enable"));
    m_enable->setText(languageText(2151));
    m_version->setObjectName(QStringLiteral("version"));
    m_user->setObjectName(QStringLiteral("userName"));
    m_password->setObjectName(QStringLiteral("password"));
    m_password->setEchoMode(QLineEdit::Password);
    for (QWidget *w : std::initializer_list<QWidget *>{m_enable, m_version, m_user, m_password})
        w->setFixedSize(200, 23);

    // The account takes grid rows 0 to 3 and the certificate items rows 4 to 6, with path, buttons
    // and status in columns 1 to 5.
    auto *grid = new QGridLayout;
    grid->setHorizontalSpacing(10);
    grid->setVerticalSpacing(8);
    const auto label = [this](const QString &text) {
        auto *l = new QLabel(text, this);
        l->setFixedSize(120, 23);
        return l;
    };
    grid->addWidget(label(languageText(2145)), 0, 0);
    grid->addWidget(m_enable, 0, 1);
    grid->addWidget(label(languageText(2146)), 1, 0);
    grid->addWidget(m_version, 1, 1);
    grid->addWidget(label(languageText(2147)), 2, 0);
    grid->addWidget(m_user, 2, 1);
    grid->addWidget(label(languageText(1464)), 3, 0);
    grid->addWidget(m_password, 3, 1);
    // Both arrays follow the order of Item, because the loop index also selects the entry in
    // m_rows.
    static const char *const names[] = {"ca", "cc", "cpk"};
    const int rowLabels[] = {2148, 2149, 2150};
    for (int i = 0; i < ItemCount; ++i) {
        Row &r = m_rows[size_t(i)];
        const QString name = QLatin1String(names[i]);
        r.path = new QLineEdit(this);
        r.path->setObjectName(name + QLatin1String("Path"));
        r.path->setReadOnly(true);
        r.path->setFixedSize(200, 23);
        const auto button = [this, &name](const char *suffix, int text) {
            auto *b = new QPushButton(languageText(text), this);
            b->setObjectName(name + QLatin1String(suffix));
            b->setFixedSize(100, 23);
            return b;
        };
        r.scan = button("Scan", 2152);
        r.install = button("Install", 2153);
        r.remove = button("Delete", 1629);
        r.status = new QLabel(languageText(2154), this);
        r.status->setObjectName(name + QLatin1String("Status"));
        r.status->setFixedSize(120, 23);
        // Nothing can be deleted until showPresence has seen a presence byte for the item.
        r.remove->setEnabled(false);
        grid->addWidget(label(languageText(rowLabels[i])), 4 + i, 0);
        grid->addWidget(r.path, 4 + i, 1);
        grid->addWidget(r.scan, 4 + i, 2);
        grid->addWidget(r.install, 4 + i, 3);
        grid->addWidget(r.remove, 4 + i, 4);
        grid->addWidget(r.status, 4 + i, 5);
    }
    grid->setColumnMinimumWidth(1, 200);
    grid->setColumnStretch(6, 1);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(12, 12, 12, 12);
    layout->addWidget(infoLabel());
    layout->addSpacing(20);
    layout->addLayout(grid);
    layout->addStretch();

    m_form.addFlag(m_enable, offsetof(Ieee8021xParam, enable));
    m_form.addList(m_version, offsetof(Ieee8021xParam, version));
    m_form.addText(m_user, offsetof(Ieee8021xParam, user_name), 32, TextCoding::Ascii);
    m_form.addText(m_password, offsetof(Ieee8021xParam, password), 32, TextCoding::Ascii);

    // Each button has its own slot, which passes its Item on to the shared scan, install or
    // remove.
    connect(m_rows[CA].scan, &QPushButton::clicked, this, &IEEEPage::OnCAScanClicked);
    connect(m_rows[CA].install, &QPushButton::clicked, this, &IEEEPage::OnCAInstallClicked);
    connect(m_rows[CA].remove, &QPushButton::clicked, this, &IEEEPage::OnCADeleteClicked);
    connect(m_rows[CC].scan, &QPushButton::clicked, this, &IEEEPage::OnCCScanClicked);
    connect(m_rows[CC].install, &QPushButton::clicked, this, &IEEEPage::OnCCInstallClicked);
    connect(m_rows[CC].remove, &QPushButton::clicked, this, &IEEEPage::OnCCDeleteClicked);
    connect(m_rows[CPK].scan, &QPushButton::clicked, this, &IEEEPage::OnCPKScanClicked);
    connect(m_rows[CPK].install, &QPushButton::clicked, this, &IEEEPage::OnCPKInstallClicked);
    connect(m_rows[CPK].remove, &QPushButton::clicked, this, &IEEEPage::OnCPKDeleteClicked);
}

void IEEEPage::setWindow(RemoteSetWidget *window)
{
    m_window = window;
}

void IEEEPage::initPage()
{
    // Cleared first, so that a second run does not list the versions twice.
    m_version->clear();
    m_version->addItems({QStringLiteral("1"), QStringLiteral("2")});
    m_version->setCurrentIndex(0);
    // A window given through setWindow stays; otherwise the parent is used if it is a
    // RemoteSetWidget, and the cast gives null if it is not.
    if (!m_window)
        m_window = qobject_cast<RemoteSetWidget *>(parentWidget());
}

// Reads the record and returns the read's result. The raw reply is kept in m_reply either way, but
// m_block and the widgets change only on success, and a failure blocks setParam until a later read
// succeeds.
int IEEEPage::getParam()
{
    RemoteConfig::ParamRead read;
    read.paramId = DODIV_PARAM_IEEE8021X;
    read.headSize = BlockSize;
    RemoteConfig::ParamData data;
    data.head = QByteArray(BlockSize, '\0');
    const int result = RemoteConfig::readParam(session(), read, &data);
    m_reply = data.head;
    if (result != 0) {
        m_loaded = false;
        return result;
    }
    m_block = m_reply;
    // Request bytes in the reply are dropped, or the next ordinary save would send them back as a
    // new install or delete.
    m_block[DeleteOffset] = 0;
    m_block[InstallOffset] = 0;
    m_form.load(m_block);
    showPresence();
    m_loaded = true;
    setPageReady();
    return 0;
}

void IEEEPage::showPresence()
{
    for (int i = 0; i < ItemCount; ++i) {
        // Any non-zero presence byte counts as installed.
        const bool present = m_block.at(PresenceOffset + i) != 0;
        m_rows[size_t(i)].status->setText(languageText(present ? 2155 : 2154));
        m_rows[size_t(i)].remove->setEnabled(present);
    }
}

void IEEEPage::scan(Item item)
{
    const QString start = QDir::homePath();
    const QString chosen = fileChooser() ? fileChooser()(this, start) : chooseInDialog(this, start);
    // A cancelled choice keeps the path picked earlier.
    if (chosen.isEmpty())
        return;
    m_paths[size_t(item)] = chosen;
    m_rows[size_t(item)].path->setText(chosen);
}

// Reads the chosen file, puts it into the record's certificate field and saves the whole record.
// With no path, or a file that cannot be opened, it returns without a message and without touching
// m_block.
void IEEEPage::install(Item item)
{
    // Text mode turns each CR LF into a single LF on Windows, so the size tested below is that of
    // the converted text.
    QFile file(m_paths[size_t(item)]);
    if (m_paths[size_t(item)].isEmpty() || !file.open(QIODevice::ReadOnly | QIODevice::Text))
        return;
    // One byte beyond the field tells a file that does not fit.
    const QByteArray text = file.read(CertificateSize + 1);
    file.close();
    // The read asks for at most 19457 bytes: a text of 19456 fills the field and passes, while a
    // result of 19457 means the file is too large.
    if (text.size() > CertificateSize) {
        Dialog_Base box(new Widget_ConfirmBox(languageText(94621).arg(CertificateSize)),
                        languageText(1631), this);
        box.exec();
        return;
    }
    // All three items share this field. Clearing it first keeps the tail of a longer certificate
    // from following a shorter one.
    std::memset(m_block.data() + CertificateOffset, 0, size_t(CertificateSize));
    std::memcpy(m_block.data() + CertificateOffset, text.constData(), size_t(text.size()));
    // Zero means no request, so the items are numbered from one: CA is 1, CC is 2 and CPK is 3.
    // The delete request counts the same way.
    m_block[InstallOffset] = char(item + 1);
    saveNow();
}

void IEEEPage::remove(Item item)
{
    m_block[DeleteOffset] = char(item + 1);
    saveNow();
}

void IEEEPage::saveNow()
{
    // The window's Save runs when there is a window. m_window is a QPointer and turns null when
    // the window is destroyed, and then the page writes its own record.
    if (m_window)
        m_window->paramSetSlot();
    else
        setParam();
}

// Writes the whole record and returns 0 on success. It returns 1 without sending anything when
// there is no session, no device information, no loaded record or a field the form refuses.
int IEEEPage::setParam()
{
    if (!session() || !deviceInfo() || !m_loaded)
        return 1;
    if (QWidget *refused = m_form.refusal()) {
        FieldForm::refuse(refused, refused->toolTip());
        return 1;
    }
    // Working on a copy leaves m_block as it was when the write fails, while bytes without a
    // widget still go out as read.
    QByteArray out = m_block;
    m_form.store(&out, m_block);
    // The record starts with its own size as a little-endian 32-bit number.
    qToLittleEndian(qint32(BlockSize), out.data());
    const int result = RemoteConfig::writeParam(session(), DODIV_PARAM_IEEE8021X, out);
    if (result == 0) {
        // The device took the request: the next save repeats no install
        // or delete.
        out[DeleteOffset] = 0;
        out[InstallOffset] = 0;
        m_block = out;
        m_form.markStored();
    }
    return result;
}
