/*
 * Runs the form whose fields become one LUDevice. The constructor creates the widgets, sets texts
 * and prefills, and in modify mode fills the fields from a copy of the stored device; the opener
 * may then preset or disable fields through the setters. The Add button and Return both lead to
 * addDevice, where checkInput either points at the first bad field or fills m_device, which then
 * leaves through doneRequest. Cancelling sends null, and the destructor frees a device that was
 * not handed over.
 */
#include "widget_device_add.h"

#include "addresskinds.h"

#include "core/languagetable.h"
#include "core/settings.h"
#include "data/dataservices.h"
#include "data/ludevicesmodel.h"
#include "device/ludevice.h"
#include "widgets/lucombobox.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QIntValidator>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolTip>
#include <QVBoxLayout>

namespace {

// Decides whether the family combo box and its label show; a hidden box still supplies
// FactoryType.
constexpr int FlagFamilyChoice = 43;
constexpr int FlagPasswordRequired = 13;
constexpr int FlagPasswordCap16 = 48;
constexpr int FlagAddressLabelP2P = 18;
// Either of the two turns the port label into "Client Port".
constexpr int FlagClientPortA = 20;
constexpr int FlagClientPortB = 24;
// A prefills the user name and the password, B the user name alone.
constexpr int FlagPrefillA = 37;
constexpr int FlagPrefillB = 41;
constexpr int CappedPasswordLength = 16;

// The settings pointer is used unchecked, so the settings must exist before a form is built.
bool flag(int n)
{
    return Service::getSettings()->editionFlag(n);
}

QString withoutSpaces(QString text)
{
    return text.remove(QLatin1Char(' '));
}

// Both kinds keep their port in the device library, not in the form.
bool hidesPort(int idType)
{
    return idType == IdType::CloudSn || idType == IdType::CloudAi;
}

} // namespace

// The order matters: the widgets must exist before the texts, and the prefills come before
// showStored so that a stored user name and password replace them.
Widget_Device_Add::Widget_Device_Add(LUDevice *stored, QWidget *parent, int batch)
    : Widget_DialogBase(parent), batchMode(batch), m_device(new LUDevice), m_modify(stored)
{
    buildForm();
    cmbFactory->setVisible(flag(FlagFamilyChoice));
    label_2->setVisible(flag(FlagFamilyChoice));
    applyTexts();
    applyEditionPrefills();

    // These shared names replace the individual ones from buildForm, so a lookup by a name such as
    // "PortlineEdit" finds nothing once the form is built.
    cmbFactory->setObjectName(QStringLiteral("combobox"));
    for (QLineEdit *edit : {NknlineEdit, IpAddresslineEdit, PortlineEdit, UserNamelineEdit,
                            PassWordlineEdit, ChanelsEdit})
        edit->setObjectName(QStringLiteral("lineedit"));
    m_pBtnAdd->setObjectName(QStringLiteral("pushbutton"));
    m_pBtnCancel->setObjectName(QStringLiteral("pushbutton"));

    connect(m_pBtnAdd, &QPushButton::clicked, this, &Widget_Device_Add::addDevice);
    connect(m_pBtnCancel, &QPushButton::clicked, this, &Widget_Device_Add::cancel);
    connect(cmbFactory, &QComboBox::currentIndexChanged, this, &Widget_Device_Add::deviceboxtip);

    PortlineEdit->setValidator(new QIntValidator(0, 65535, PortlineEdit));
    // The count is not typed in: it comes from setChannelCount or the stored device, and
    // checkInput reads it from the disabled field all the same.
    ChanelsEdit->setEnabled(false);
    if (stored) {
        *m_device = *stored;
        // The copy keeps the stored ID so the duplicate checks skip it and
        // the opener knows which device it changes; the connection stays
        // the stored device's alone, so freeing the copy never touches it.
        m_device->ID = stored->ID;
        m_device->clearSession();
        showStored(stored);
    }
    // Item 0 became current in buildForm, before the signal was connected, so the first tooltip is
    // set by hand.
    deviceboxtip(cmbFactory->currentIndex());
}

Widget_Device_Add::~Widget_Device_Add()
{
    // Null once addDevice has given the device away, which delete accepts.
    delete m_device;
}

void Widget_Device_Add::buildForm()
{
    setObjectName(QStringLiteral("Widget_Device_Add"));
    setWindowTitle(QStringLiteral("Form"));
    resize(330, 315);
    setMinimumSize(330, 293);

    auto *verticalLayout = new QVBoxLayout(this);
    verticalLayout->setObjectName(QStringLiteral("verticalLayout"));
    verticalLayout->setContentsMargins(30, 20, 30, 15);
    auto *formLayout = new QFormLayout;
    formLayout->setObjectName(QStringLiteral("formLayout"));
    formLayout->setHorizontalSpacing(30);
    formLayout->setVerticalSpacing(10);
    formLayout->setFieldGrowthPolicy(QFormLayout::AllNonFixedFieldsGrow);
    verticalLayout->addLayout(formLayout);

    // The label pointer comes in by reference, so a call fills the matching member as well as
    // adding the row. The order of the calls is the order on screen.
    const auto row = [this, formLayout](QLabel *&labelOut, const char *labelName, const char *text,
                                        QWidget *field, const char *fieldName) {
        labelOut = new QLabel(QString::fromLatin1(text), this);
        labelOut->setObjectName(QString::fromLatin1(labelName));
        field->setObjectName(QString::fromLatin1(fieldName));
        field->setMinimumHeight(25);
        formLayout->addRow(labelOut, field);
    };
    cmbFactory = new LuComboBox(this);
    row(label_2, "label_2", "DeviceFactory:", cmbFactory, "cmbFactory");
    NknlineEdit = new QLineEdit(this);
    row(label, "label", "Device Name:", NknlineEdit, "NknlineEdit");
    IpAddresslineEdit = new QLineEdit(this);
    row(IPAddressLabel, "IPAddressLabel", "IP/Domain:", IpAddresslineEdit, "IpAddresslineEdit");
    PortlineEdit = new QLineEdit(this);
    row(PortLabel, "PortLabel", "Port:", PortlineEdit, "PortlineEdit");
    UserNamelineEdit = new QLineEdit(this);
    row(label_5, "label_5", "User Name:", UserNamelineEdit, "UserNamelineEdit");
    PassWordlineEdit = new QLineEdit(this);
    PassWordlineEdit->setEchoMode(QLineEdit::Password);
    row(label_8, "label_8", "Password:", PassWordlineEdit, "PassWordlineEdit");
    ChanelsEdit = new QLineEdit(this);
    row(label_9, "label_9", "Channels:", ChanelsEdit, "ChanelsEdit");

    auto *horizontalLayout = new QHBoxLayout;
    horizontalLayout->setObjectName(QStringLiteral("horizontalLayout"));
    horizontalLayout->addStretch();
    auto *formLayout_2 = new QFormLayout;
    formLayout_2->setObjectName(QStringLiteral("formLayout_2"));
    m_pBtnAdd = new QPushButton(QStringLiteral("Add"), this);
    m_pBtnAdd->setObjectName(QStringLiteral("m_pBtnAdd"));
    m_pBtnCancel = new QPushButton(QStringLiteral("Cancel"), this);
    m_pBtnCancel->setObjectName(QStringLiteral("m_pBtnCancel"));
    for (QPushButton *button : {m_pBtnAdd, m_pBtnCancel}) {
        button->setMinimumHeight(25);
        // Return is answered by keyPressEvent; a default button would add twice.
        button->setAutoDefault(false);
    }
    // The form layout merely puts the buttons side by side: Add in the label column, Cancel in the
    // field column.
    formLayout_2->addRow(m_pBtnAdd, m_pBtnCancel);
    horizontalLayout->addLayout(formLayout_2);
    verticalLayout->addStretch();
    verticalLayout->addLayout(horizontalLayout);

    // Item 0: the maker's own device library; item 1: the second family.
    cmbFactory->addItem(QStringLiteral("Native devices"));
    // The text follows in applyTexts. The item's position counts, because its index is what
    // checkInput writes to FactoryType: inserting an item before it would change what stored
    // values mean.
    cmbFactory->addItem(QString());
}

void Widget_Device_Add::applyTexts()
{
    label_2->setText(languageText(946));
    label->setText(languageText(947));
    IPAddressLabel->setText(flag(FlagAddressLabelP2P) ? QStringLiteral("P2P ID/IP")
                                                      : languageText(969));
    PortLabel->setText(flag(FlagClientPortA) || flag(FlagClientPortB)
                           ? QStringLiteral("Client Port")
                           : languageText(949));
    label_5->setText(languageText(950));
    label_8->setText(languageText(951));
    label_9->setText(languageText(952));
    cmbFactory->setItemText(1, languageText(971));
    m_pBtnAdd->setText(languageText(m_modify ? 1628 : 957));
    m_pBtnCancel->setText(languageText(1496));
}

void Widget_Device_Add::applyEditionPrefills()
{
    if (flag(FlagPrefillA) || flag(FlagPrefillB))
        UserNamelineEdit->setText(QStringLiteral("admin"));
    if (flag(FlagPrefillA))
        PassWordlineEdit->setText(
            Settings::distValue(
                QStringLiteral("function-customize/device_prefill_password_edition37"))
                .toString());
    // Qt also shortens text already in the field, so a longer prefill is cut to 16 characters.
    if (flag(FlagPasswordCap16))
        PassWordlineEdit->setMaxLength(CappedPasswordLength);
}

void Widget_Device_Add::showStored(const LUDevice *stored)
{
    storedAddress = stored->Address;
    IpAddresslineEdit->setText(stored->Address);
    NknlineEdit->setText(stored->Name);
    // A stored port of 8000 shows as "8000"; 0 and the cloud kinds leave the field blank.
    if (!hidesPort(stored->IDType) && stored->Port != 0)
        PortlineEdit->setText(QString::number(stored->Port));
    UserNamelineEdit->setText(stored->User);
    PassWordlineEdit->setText(stored->Password);
    ChanelsEdit->setText(QString::number(stored->ChannelNum));
    // A value outside the two items, such as 5, makes the current index -1, which checkInput tests
    // for.
    cmbFactory->setCurrentIndex(stored->FactoryType);
}

void Widget_Device_Add::setAddressText(const QString &text)
{
    IpAddresslineEdit->setText(text);
}

void Widget_Device_Add::setPortValue(int port)
{
    PortlineEdit->setText(QString::number(port));
}

void Widget_Device_Add::setChannelCount(int count)
{
    ChanelsEdit->setText(QString::number(count));
}

void Widget_Device_Add::setFactoryType(int index, bool locked)
{
    cmbFactory->setCurrentIndex(index);
    cmbFactory->setEnabled(!locked);
}

// Disabling just blocks typing: checkInput still reads the field and, outside batch mode, refuses
// it when empty, so the opener has to fill it. The same holds for the name.
void Widget_Device_Add::disableAddress()
{
    IpAddresslineEdit->setEnabled(false);
}

void Widget_Device_Add::disablePort()
{
    PortlineEdit->setEnabled(false);
}

void Widget_Device_Add::disableName()
{
    NknlineEdit->setEnabled(false);
}

void Widget_Device_Add::focusName()
{
    NknlineEdit->setFocus(Qt::OtherFocusReason);
}

void Widget_Device_Add::focusUserName()
{
    UserNamelineEdit->setFocus(Qt::OtherFocusReason);
}

void Widget_Device_Add::focusFirstField()
{
    focusName();
}

// Reads batchMode at the time of the call, so an opener that changes the mode has to do so first.
void Widget_Device_Add::focusByMode()
{
    if (batchMode == 1)
        focusUserName();
    else
        focusName();
}

QString Widget_Device_Add::deviceName() const
{
    return NknlineEdit->text();
}

QString Widget_Device_Add::userName() const
{
    return UserNamelineEdit->text();
}

QString Widget_Device_Add::password() const
{
    return PassWordlineEdit->text();
}

void Widget_Device_Add::deviceboxtip(int index)
{
    cmbFactory->setToolTip(index == 0 ? languageText(970) : QString());
}

// Returns false in every case, so that checkInput can refuse in one statement. The field gets the
// focus and a tooltip at its top left corner.
bool Widget_Device_Add::refuse(QWidget *field, const QString &text)
{
    m_refusedField = field;
    m_refusalText = text;
    field->setFocus(Qt::OtherFocusReason);
    QToolTip::showText(field->mapToGlobal(QPoint(0, 0)), text, field);
    return false;
}

// Stops at the first refusal and writes to m_device after the last check, so a refused form leaves
// the device as it was. Batch mode skips the name, address, duplicate and port checks, but the
// user name and the flagged password rule still apply.
bool Widget_Device_Add::checkInput()
{
    const QString name = NknlineEdit->text();
    const QString address = withoutSpaces(IpAddresslineEdit->text());
    const QString user = UserNamelineEdit->text();
    const QString password = PassWordlineEdit->text();
    const int channels = ChanelsEdit->text().toInt();
    const AddressKind kind =
        classifyAddress(address, AddressRules::current(), flag(EditionP2PHostsFlag));
    // An empty field converts to 0. A kind with portZero gets 0 even when the field says 8000, and
    // this value goes both to the duplicate check and into the device.
    const quint16 port = kind.portZero ? 0 : quint16(PortlineEdit->text().toUInt());
    // With its own ID a modified device does not clash with its own stored name and address; a new
    // device passes -1.
    const qint64 ownId = m_modify ? m_device->ID : -1;
    const bool single = batchMode == 0;
    const LUDevicesModel *devices = Service::getDevicesModel();

    if (single && name.isEmpty())
        return refuse(NknlineEdit, languageText(958));
    if (single && address.isEmpty())
        return refuse(IpAddresslineEdit, languageText(962));
    if (single && devices && devices->isNameUsed(ownId, name, true))
        return refuse(NknlineEdit, languageText(959));
    if (single && devices && devices->isAddressUsed(ownId, address, port))
        return refuse(IpAddresslineEdit, languageText(960));
    // Kinds other than these three may leave the port field empty.
    const bool needsPort = kind.idType == IdType::Address || kind.idType == IdType::Plain ||
                           kind.idType == IdType::Unused;
    if (single && needsPort && PortlineEdit->text().isEmpty())
        return refuse(PortlineEdit, languageText(963));
    if (user.isEmpty())
        return refuse(UserNamelineEdit, languageText(964));
    if (flag(FlagPasswordRequired) && password.isEmpty())
        return refuse(PassWordlineEdit, QStringLiteral("Password Can't be Empty!"));

    m_device->Name = name;
    m_device->User = user;
    m_device->Password = password;
    // Empty or non-numeric text gives 0. Without the clamp, -3 would turn into 4294967293 in the
    // unsigned field.
    m_device->ChannelNum = quint32(qMax(channels, 0));
    m_device->Port = port;
    m_device->DeviceID.clear();
    m_device->IDType = kind.idType;
    m_device->Address = address;
    m_device->secondAddress = address;
    // LUDevice has no field for the host yet; its login derives the same
    // host from the same address and settings.
    m_p2pServer = kind.p2pServer;
    // A family the combo box does not know (a stored value from elsewhere)
    // stays as it was.
    if (cmbFactory->currentIndex() >= 0)
        m_device->FactoryType = cmbFactory->currentIndex();
    return true;
}

void Widget_Device_Add::addDevice()
{
    // The device goes to the opener once; a second Return before the dialog
    // closed must not hand over a device that is no longer ours.
    if (!m_device || !checkInput())
        return;
    // Cleared before the signal goes out, so a receiver that destroys the form does not have the
    // destructor free the device it was just given.
    LUDevice *result = m_device;
    m_device = nullptr;
    emit doneRequest(RESULT_ACCEPTED, result);
}

// The device stays in m_device and is freed with the form.
void Widget_Device_Add::cancel()
{
    emit doneRequest(RESULT_CANCEL, nullptr);
}

void Widget_Device_Add::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)
        addDevice();
    // Ignored for handled keys too, so Qt goes on to offer the key to the parent widget; Escape
    // gets out of the form this way.
    event->ignore();
}
