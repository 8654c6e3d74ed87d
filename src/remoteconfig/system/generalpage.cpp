/*
 * Shows and edits the device's clock, date and time formats, daylight saving rule and time server,
 * all carried in one binary record. readValues loads the record, detects its full or short layout,
 * and splits it into a time block and a time server block that the widgets are filled from.
 * setParam goes the other way: it patches those blocks from the widgets, puts them back into the
 * layout that was read and writes the record. Flags for a changed clock and for held or edited
 * daylight saving ends decide which values the device is asked to take. Meanwhile a timer advances
 * the displayed clock locally, without asking the device.
 */
#include "generalpage.h"

#include "remoteconfig/framework/windowstatus.h"

#include "remoteconfig/framework/pageeditstate.h"
#include "remoteconfig/framework/paramexchange.h"
#include "remoteconfig/framework/paramwidgets.h"
#include "remoteconfig/framework/remotedeviceinfo.h"

#include "core/editionflags.h"
#include "core/languagetable.h"
#include "core/settings.h"
#include "data/luclock.h"
#include "device/devicefacade.h"
#include "device/paramwrite.h"
#include "widgets/dialog_base.h"
#include "widgets/persiandate.h"
#include "widgets/widget_confirmbox.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QVBoxLayout>
#include <QtEndian>

#include <cstring>

using namespace RemoteConfig;

namespace {

// Offsets of the 160-byte record; the working blocks are read at the
// record offset minus the block's start.
constexpr int TimeStart = 4;
constexpr int NtpStart = 48;
// Turns an offset in the whole record into one in the time block, so tb(18) is 14. The code can
// then use record offsets throughout, whichever buffer it reads.
constexpr int tb(int recordOffset)
{
    return recordOffset - TimeStart;
}
// The same for the time server block: nb(57) is 57 - 48 = 9.
constexpr int nb(int recordOffset)
{
    return recordOffset - NtpStart;
}

// The ids do not run in step with the index, so they cannot be computed from a base: index 15
// gives 1598 while index 16 goes back to 1588, and indexes 20 and 29 share 1592.
constexpr int FixedTextIds[30] = {1573, 1574, 1575, 1576, 1577, 1578, 1579, 1580, 1581, 1582,
                                  1583, 1584, 1585, 1586, 1587, 1598, 1588, 1589, 1590, 1591,
                                  1592, 1593, 1594, 1595, 1596, 1597, 1599, 1836, 1835, 1592};

// The position in this list is the value stored in the record, so entries must not be sorted,
// inserted or removed in the middle. Index 14, for example, is Greenwich Mean Time. The size 34 is
// repeated in timeZoneText and in the loop that fills the box.
const char *const TimeZones[34] = {
    "(GMT-12:00) International Date Line West",
    "(GMT-11:00) Midway Island, Samoa",
    "(GMT-10:00) Hawaii",
    "(GMT-9:00) Alaska",
    "(GMT-8:00) Pacific Time(US and Canada)",
    "(GMT-7:00) Mountain Time (US and Canada)",
    "(GMT-6:00) Central Time (US and Canada)",
    "(GMT-5:00) Eastern Time (US and Canada)",
    "(GMT-4:30) Caracas",
    "(GMT-4:00) Atlantic Time (Canada)",
    "(GMT-03:30) Newfoundland and Labrador",
    "(GMT-3:00) Buenos Aires, Georgetown",
    "(GMT-2:00) Mid-Atlantic",
    "(GMT-1:00) Azores",
    "Greenwich Mean Time: Dublin, Edinburgh, London",
    "(GMT+1:00) Amsterdam, Berlin, Bern, Rome",
    "(GMT+2:00) Athens, Istanbul, Minsk",
    "(GMT+3:00) Baghdad, Kuwait, Moscow",
    "(GMT+03:30) Tehran",
    "(GMT+4:00) Abu Dhabi, Muscat",
    "(GMT+04:30) Kabul",
    "(GMT+5:00) Islamabad, Karahi, Tashkent",
    "(GMT+05:30) Madras, Calcutta, Mumbai, New Delhi",
    "(GMT+5:45) Kathmandu",
    "(GMT+6:00) Almaty, Novosibirsk",
    "(GMT+06:30) Yangon Rangoon",
    "(GMT+7:00) Bangkok, Hanoi, Djakarta",
    "(GMT+08:00) Beijing, Chongqing, Hong Kong",
    "(GMT+09:00) Seoul, Tokyo, Osaka, Sapporo",
    "(GMT+09:30) Adelaide",
    "(GMT+10:00) Canberra, Melbourne, Sydney",
    "(GMT+11:00) Magadan, Solomon Islands",
    "(GMT+12:00) Auckland, Wellington, Fiji Islands",
    "(GMT+13:00) Nukualofa",
};

// Server names only: the device resolves them, the client never does.
// Neutral names keep any real service out of a test's reach.
const char *const StandardTime = QT_TRANSLATE_NOOP("GeneralPage", "time.standards.invalid");
const char *const PoolTime = QT_TRANSLATE_NOOP("GeneralPage", "pool.ntp.invalid");
const char *const VendorTime = QT_TRANSLATE_NOOP("GeneralPage", "time.vendor.invalid");
const char *const SystemTime = QT_TRANSLATE_NOOP("GeneralPage", "time.system.invalid");

QLabel *label(int id, int width, QWidget *parent)
{
    auto *l = new QLabel(languageText(id), parent);
    l->setFixedSize(width, 23);
    return l;
}

// Returns the widget it was given, with its own type, so that creation and sizing fit into one
// member initializer.
template <typename T> T *sized(T *widget, int width)
{
    widget->setFixedSize(width, 23);
    return widget;
}

// The conversion to an unsigned byte matters because char may be signed: a stored 0xFF must read
// as 255, which marks a user-defined time server, and not as -1.
quint8 u8(const QByteArray &bytes, int offset)
{
    return quint8(bytes.at(offset));
}

// Keeps the low eight bits only, so callers have to bring the value into 0 to 255 first; most
// combo box choices pass through qMax(0, ...) because an empty selection is -1.
void setU8(QByteArray &bytes, int offset, int value)
{
    bytes[offset] = char(quint8(value));
}

} // namespace

GeneralPage::GeneralPage(QWidget *parent)
    : ParamDlg(parent), m_deviceDate(sized(new DateEdit(this), 120)),
      m_deviceTime(sized(new TimeEdit(this), 120)), m_amPm(sized(new QLineEdit(this), 25)),
      m_sync(sized(new QPushButton(languageText(130), this), 140)), m_persian(new QLabel(this)),
      m_dateFormat(sized(new ComboBox(this), 120)), m_timeFormat(sized(new ComboBox(this), 120)),
      m_fixedText(sized(new QLineEdit(this), 120)), m_fixedFlag(sized(new QLineEdit(this), 120)),
      m_listChoice(sized(new ComboBox(this), 120)),
      m_familySwitch(sized(new ComboBox(this), 120)),
      m_hiddenSwitch(sized(new ComboBox(this), 120)), m_fixedTextLabel(label(133, 98, this)),
      m_fixedFlagLabel(label(134, 112, this)), m_listLabel(label(135, 98, this)),
      m_familyLabel(label(154, 98, this)), m_hiddenLabel(label(1823, 98, this)),
      m_dstGroup(new GroupBox(this)), m_dstChoice(sized(new ComboBox(this), 120)),
      m_dstMode(sized(new ComboBox(this), 120)), m_weekGroup(new QGroupBox(languageText(139), this)),
      m_dateGroup(new QGroupBox(languageText(142), this)),
      m_weekStartTime(sized(new TimeEdit(this), 120)), m_weekEndTime(sized(new TimeEdit(this), 120)),
      m_dstStartDate(sized(new DateEdit(this), 120)), m_dstEndDate(sized(new DateEdit(this), 120)),
      m_dstStartTime(sized(new TimeEdit(this), 120)), m_dstEndTime(sized(new TimeEdit(this), 120)),
      m_ntpGroup(new GroupBox(this)), m_ntpServer(sized(new ComboBox(this), 180)),
      m_userNtp(sized(new QLineEdit(this), 180)), m_timeZone(sized(new ComboBox(this), 300))
{
    infoLabel()->setText(languageText(127));
    setObjectName(QStringLiteral("pageWidget"));
    const Settings *settings = Service::getSettings();
    const bool persian = settings->editionFlag(EditionFlag::PersianCalendar);
    const QDateTime now = LUClock::instance()->now();
    // All date and time fields start with the present moment. The daylight saving fields keep it
    // when the device reports no date of its own.
    for (DateEdit *edit : {m_deviceDate, m_dstStartDate, m_dstEndDate}) {
        edit->setCalendarPopup(true);
        edit->setDate(now.date());
    }
    for (TimeEdit *edit : {m_deviceTime, m_weekStartTime, m_weekEndTime, m_dstStartTime,
                           m_dstEndTime}) {
        edit->setDisplayFormat(QStringLiteral("hh:mm:ss"));
        edit->setTime(now.time());
    }
    // The six boxes are two groups of three, month, week and weekday: 0 to 2 for the start and 3
    // to 5 for the end. The same order is used for the record bytes 21 to 26.
    for (int i = 0; i < 6; ++i)
        m_week[i] = sized(new ComboBox(this), 120);
    m_amPm->setReadOnly(true);
    m_fixedText->setReadOnly(true);
    m_fixedFlag->setReadOnly(true);
    m_persian->setFixedSize(120, 23);
    m_persian->setVisible(persian);
    m_userNtp->hide();
    m_dstGroup->setTitle(languageText(136));
    m_dstGroup->setChecked(false);
    m_ntpGroup->setTitle(languageText(143));
    m_ntpGroup->setChecked(false);

    auto *grid = new QGridLayout;
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setHorizontalSpacing(8);
    grid->setVerticalSpacing(6);
    int row = 0;
    grid->addWidget(label(128, 98, this), row, 0);
    grid->addWidget(m_deviceDate, row, 1);
    grid->addWidget(label(129, 98, this), row, 2);
    grid->addWidget(m_deviceTime, row++, 3);
    // The extra label takes a grid row of its own, which is why the rows are counted with a
    // variable instead of fixed numbers.
    if (persian)
        grid->addWidget(m_persian, row++, 1);
    grid->addWidget(label(131, 98, this), row, 0);
    grid->addWidget(m_dateFormat, row, 1);
    grid->addWidget(label(132, 98, this), row, 2);
    grid->addWidget(m_timeFormat, row++, 3);
    grid->addWidget(m_fixedTextLabel, row, 0);
    grid->addWidget(m_fixedText, row, 1);
    grid->addWidget(m_fixedFlagLabel, row, 2);
    grid->addWidget(m_fixedFlag, row++, 3);
    grid->addWidget(m_listLabel, row, 0);
    grid->addWidget(m_listChoice, row, 1);
    grid->addWidget(m_familyLabel, row, 2);
    grid->addWidget(m_familySwitch, row++, 3);
    grid->addWidget(m_hiddenLabel, row, 0);
    grid->addWidget(m_hiddenSwitch, row, 1);

    auto *side = new QHBoxLayout;
    side->addWidget(m_amPm);
    side->addSpacing(8);
    side->addWidget(m_sync);
    side->addStretch();
    auto *sideColumn = new QVBoxLayout;
    sideColumn->addLayout(side);
    sideColumn->addStretch();
    auto *top = new QHBoxLayout;
    top->addLayout(grid);
    top->addLayout(sideColumn);

    auto *weekLayout = new QGridLayout(m_weekGroup);
    weekLayout->addWidget(label(140, 102, m_weekGroup), 0, 0);
    weekLayout->addWidget(label(141, 102, m_weekGroup), 1, 0);
    // Box 4, the week of the end rule, goes to row 4 / 3 = 1 and column 1 + 4 % 3 = 2; column 0
    // holds the labels.
    for (int i = 0; i < 6; ++i) {
        m_week[i]->setParent(m_weekGroup);
        weekLayout->addWidget(m_week[i], i / 3, 1 + i % 3);
    }
    m_weekStartTime->setParent(m_weekGroup);
    m_weekEndTime->setParent(m_weekGroup);
    weekLayout->addWidget(m_weekStartTime, 0, 4);
    weekLayout->addWidget(m_weekEndTime, 1, 4);
    // Start and end on rows of their own, as in the week rule: on one row
    // the six fixed-width fields are wider than the page, and the end
    // label slid over the start time.
    auto *dateLayout = new QGridLayout(m_dateGroup);
    dateLayout->addWidget(label(140, 98, m_dateGroup), 0, 0);
    dateLayout->addWidget(label(141, 98, m_dateGroup), 1, 0);
    dateLayout->addWidget(m_dstStartDate, 0, 1);
    dateLayout->addWidget(m_dstStartTime, 0, 2);
    dateLayout->addWidget(m_dstEndDate, 1, 1);
    dateLayout->addWidget(m_dstEndTime, 1, 2);
    dateLayout->setColumnStretch(3, 1);
    auto *dstLayout = new QVBoxLayout(m_dstGroup);
    auto *choiceRow = new QHBoxLayout;
    choiceRow->addWidget(label(137, 150, m_dstGroup));
    choiceRow->addWidget(m_dstChoice);
    choiceRow->addStretch();
    auto *modeRow = new QHBoxLayout;
    modeRow->addWidget(label(138, 150, m_dstGroup));
    modeRow->addWidget(m_dstMode);
    modeRow->addStretch();
    m_dstChoice->setParent(m_dstGroup);
    m_dstMode->setParent(m_dstGroup);
    m_weekGroup->setParent(m_dstGroup);
    m_dateGroup->setParent(m_dstGroup);
    dstLayout->addLayout(choiceRow);
    dstLayout->addLayout(modeRow);
    dstLayout->addWidget(m_weekGroup);
    dstLayout->addWidget(m_dateGroup);

    auto *ntpLayout = new QVBoxLayout(m_ntpGroup);
    auto *serverRow = new QHBoxLayout;
    m_ntpServer->setParent(m_ntpGroup);
    m_userNtp->setParent(m_ntpGroup);
    m_timeZone->setParent(m_ntpGroup);
    serverRow->addWidget(label(144, 200, m_ntpGroup));
    serverRow->addWidget(m_ntpServer);
    serverRow->addWidget(m_userNtp);
    serverRow->addStretch();
    auto *zoneRow = new QHBoxLayout;
    zoneRow->addWidget(label(145, 200, m_ntpGroup));
    zoneRow->addWidget(m_timeZone);
    zoneRow->addStretch();
    ntpLayout->addLayout(serverRow);
    ntpLayout->addLayout(zoneRow);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(12, 12, 12, 12);
    layout->addWidget(infoLabel());
    layout->addLayout(top);
    layout->addWidget(m_dstGroup);
    layout->addWidget(m_ntpGroup);
    layout->addStretch();
    // Hiding the group takes away only the input: readValues still fills its widgets and setParam
    // still writes from them.
    if (persian)
        m_dstGroup->hide();

    m_clock.setInterval(LUClock::instance()->timerInterval(1000));
    connect(&m_clock, &QTimer::timeout, this, &GeneralPage::timeAdd);
    m_clock.start();
    // Two slots follow the date: one refreshes the Persian label on a change from any source that
    // is not blocked, the other marks the clock as changed only while the page is ready.
    connect(m_deviceDate, &QDateEdit::dateChanged, this, &GeneralPage::OnTimeChanged);
    connect(m_deviceDate, &QDateEdit::dateChanged, this, &GeneralPage::onDeviceDateEdited);
}

// An index the table does not cover falls back to the first text, so a byte from the device can
// never read past the array.
int GeneralPage::fixedTextId(int index)
{
    return index >= 0 && index < 30 ? FixedTextIds[index] : 1573;
}

QString GeneralPage::timeZoneText(int index)
{
    return index >= 0 && index < 34 ? QString::fromLatin1(TimeZones[index]) : QString();
}

// The plain flag wins when both are set. In the shifted form the record stores the item index plus
// one, which leaves 0 free for no selection.
bool GeneralPage::ntpShiftedIndexes() const
{
    const Settings *settings = Service::getSettings();
    return settings->editionFlag(EditionFlag::NtpShiftedIndexes) &&
           !settings->editionFlag(EditionFlag::NtpPlainIndexes);
}

bool GeneralPage::formatsAt76() const
{
    // An older record has no bytes 76 and 77: its formats stay in the time
    // block.
    if (m_shortForm)
        return false;
    return deviceType() == 3 || (deviceInfo() && deviceInfo()->hybridNibble() == 1);
}

// Fills the choices and applies the dependent display states first, then connects the signals, so
// that filling the boxes does not run the slots connected here. It is meant to run once per page:
// a second run would connect every slot again, and one press of the sync button would save twice.
void GeneralPage::initPage()
{
    const Settings *settings = Service::getSettings();
    fillTexts(m_dateFormat, {146, 147, 148});
    fillTexts(m_timeFormat, {1524, 1523});
    fillTexts(m_hiddenSwitch, {1493, 1494});
    m_hiddenSwitch->hide();
    m_hiddenLabel->hide();
    m_amPm->hide();
    fillTexts(m_dstMode, {139, 142});
    fillTexts(m_dstChoice, {1520, 1521});
    for (int end = 0; end < 2; ++end) {
        ComboBox *month = m_week[3 * end];
        month->clear();
        // The twelve month texts have consecutive ids, so the box index, and with it the stored
        // value, runs from 0 to 11.
        for (int id = 1553; id <= 1564; ++id)
            month->addItem(languageText(id));
        month->setCurrentIndex(0);
        fillTexts(m_week[3 * end + 1], {149, 150, 151, 1769, 152});
        fillTexts(m_week[3 * end + 2], {1532, 1533, 1534, 1535, 1536, 1537, 1538});
    }
    // The stored value is an index into whichever list applies, so the same byte means different
    // texts: 0 is text 1492 on device type 3, 1512 with list B and 1509 otherwise. The order
    // within each list must therefore stay as it is.
    if (deviceType() == 3)
        fillTexts(m_listChoice, {1492, 1509, 1512, 1513, 1515, 1516});
    else if (settings->editionFlag(EditionFlag::GeneralTimeListA))
        fillTexts(m_listChoice, {1509, 1512, 1513, 1515, 1518, 1492});
    else if (settings->editionFlag(EditionFlag::GeneralTimeListB))
        fillTexts(m_listChoice, {1512, 1513, 1515, 1516, 1492});
    else
        fillTexts(m_listChoice, {1509, 1512, 1513, 1515, 1516, 1492});
    fillTexts(m_familySwitch, {1493, 1494});
    // The switch is only hidden for other families. It is still loaded from the record and written
    // back by setParam.
    if (familyCode() != 2 && familyCode() != 3) {
        m_familySwitch->hide();
        m_familyLabel->hide();
    }
    const QDate lowest =
        settings->editionFlag(EditionFlag::PersianCalendar) ? QDate(1000, 1, 1) : QDate(2000, 1, 1);
    for (DateEdit *edit : {m_deviceDate, m_dstStartDate, m_dstEndDate}) {
        // Narrowing the range can move the shown date and would then emit dateChanged, which is
        // not an edit by the user.
        const QSignalBlocker quiet(edit);
        edit->setDateRange(lowest, QDate(2036, 12, 31));
    }
    // Called directly because nothing is connected yet: this enables the right daylight saving
    // group and the next call sets the date display format.
    OnCbnSelchangeDstmode();
    OnCbnSelchangeDateformat();
    m_ntpServer->clear();
    // The two lists differ, but a stored number names the same server in both where they overlap.
    // StandardTime is item 0 here and is stored as 0 + 1 = 1, and it is item 1 in the plain list
    // and is stored as 1. Changing the order of one list breaks this.
    if (ntpShiftedIndexes()) {
        for (const char *host : {StandardTime, PoolTime, VendorTime})
            m_ntpServer->addItem(tr(host));
    } else {
        for (const char *host : {SystemTime, StandardTime, PoolTime})
            m_ntpServer->addItem(tr(host));
        // Bit 23 of the word at 416: the device takes a server of the user's.
        if (deviceInfo() && deviceInfo()->bit(DevInfo::Flags416 + 2, 7))
            m_ntpServer->addItem(QStringLiteral("User defined"));
    }
    m_ntpServer->setCurrentIndex(0);
    m_timeZone->clear();
    for (int i = 0; i < 34; ++i)
        m_timeZone->addItem(timeZoneText(i));
    m_timeZone->setCurrentIndex(0);
    if (deviceType() == 4) {
        for (QWidget *w : {static_cast<QWidget *>(m_fixedTextLabel), static_cast<QWidget *>(m_fixedFlagLabel),
                           static_cast<QWidget *>(m_listLabel), static_cast<QWidget *>(m_fixedText),
                           static_cast<QWidget *>(m_fixedFlag), static_cast<QWidget *>(m_listChoice)})
            w->hide();
    }
    connect(m_sync, &QPushButton::clicked, this, &GeneralPage::OnBnClickedButtonPc);
    connect(m_dstMode, &QComboBox::currentIndexChanged, this, &GeneralPage::OnCbnSelchangeDstmode);
    connect(m_dstGroup, &QGroupBox::clicked, this, &GeneralPage::OnBnClickedCheckDst);
    connect(m_timeFormat, &QComboBox::currentIndexChanged, this,
            &GeneralPage::OnCbnSelchangeTimeformat);
    connect(m_dateFormat, &QComboBox::currentIndexChanged, this,
            &GeneralPage::OnCbnSelchangeDateformat);
    connect(m_ntpServer, &QComboBox::currentIndexChanged, this, &GeneralPage::UserDefined);
    connect(m_deviceTime, &QTimeEdit::timeChanged, this, &GeneralPage::OnDtnDatetimechangeTime);
    // The loop variable is captured by value, so each connection keeps its own end: false for the
    // start, true for the end.
    for (const bool end : {false, true}) {
        connect(dstDate(end), &QDateEdit::dateChanged, this, [this, end] { onDstEdited(end); });
        connect(dstTime(end), &QTimeEdit::timeChanged, this, [this, end] { onDstEdited(end); });
        connect(weekTime(end), &QTimeEdit::timeChanged, this, [this, end] { onDstEdited(end); });
    }
}

// A range check on the separate numbers, not on the calendar. Its main use is to recognise fields
// the device left empty: a zeroed date gives year 2000, month 0 and day 0 and is refused because
// of the month. With the Persian calendar flag nothing is refused.
bool GeneralPage::isValidDeviceTime(int year, int month, int day, int hour, int minute, int second)
{
    if (Service::getSettings()->editionFlag(EditionFlag::PersianCalendar))
        return true;
    return year >= 1900 && month >= 1 && month <= 12 && day >= 1 && day <= 31 && hour >= 0 &&
           hour <= 23 && minute >= 0 && minute <= 60 && second >= 0 && second <= 60;
}

// Leaves out the year, because the daylight saving rule is compared within one calendar year: 1
// March 2030 against 1 October 2024 gives -1, start before end.
int GeneralPage::compareMonthDay(const QDate &start, const QDate &end)
{
    if (start.month() != end.month())
        return start.month() > end.month() ? 1 : -1;
    if (start.day() != end.day())
        return start.day() > end.day() ? 1 : -1;
    return 0;
}

// Compares hour, then minute, then second, and the first difference decides. Milliseconds are left
// out, as the record has no place for them.
int GeneralPage::compareTimeOfDay(const QTime &start, const QTime &end)
{
    const int a[3] = {start.hour(), start.minute(), start.second()};
    const int b[3] = {end.hour(), end.minute(), end.second()};
    for (int i = 0; i < 3; ++i) {
        if (a[i] != b[i])
            return a[i] > b[i] ? 1 : -1;
    }
    return 0;
}

QByteArray GeneralPage::utf8Prefix(const QString &text, int maxBytes)
{
    QByteArray bytes = text.toUtf8();
    if (bytes.size() <= maxBytes)
        return bytes;
    // Back off over continuation bytes so that no sequence is cut apart.
    int cut = maxBytes;
    // For the three bytes 61 C3 A9 and a limit of 2, the byte at 2 is a continuation byte, so the
    // cut moves to 1 and only the first letter is kept. Reading at the cut is within bounds
    // because the text is longer than the limit here.
    while (cut > 0 && (quint8(bytes.at(cut)) & 0xC0) == 0x80)
        --cut;
    bytes.truncate(cut);
    return bytes;
}

// Only the label shows the converted date. The date edit keeps the Gregorian date, and that is
// what setParam writes.
void GeneralPage::showPersian(const QDate &date)
{
    const PersianDate p = persianDateOf(date);
    m_persian->setText(QString::asprintf("%d/%d/%d", p.year, p.month, p.day));
}

// Loads either the current or the default values into the page. On failure the page is disabled
// and the error returned before any widget is touched. The change flags are reset only after all
// fields are filled, because filling them runs the same slots as editing does.
int GeneralPage::readValues(bool defaults)
{
    // Both buffers are cleared and the layout is forgotten before the read, so that nothing from
    // an earlier read is taken for part of this one.
    m_record.fill('\0');
    m_short.fill('\0');
    m_shortForm = false;
    const int result = RemoteConfig::readHeadInto(session(), ParamId, &m_record, defaults);
    if (result != 0) {
        setEnabled(false);
        return result;
    }
    // The first four bytes hold the record's own size, lowest byte first, and this size alone
    // decides which layout the rest of the page works with.
    const int recordSize = qFromLittleEndian<qint32>(m_record.constData());
    if (recordSize == ShortSize) {
        m_short = m_record.left(ShortSize);
        m_shortForm = true;
    }
    // In the short layout these trailing fields lie 8 bytes lower: 72 becomes 64, 73 becomes 65,
    // and below 74 becomes 66 and 79 becomes 71. The hidden switch is not read from a short
    // record.
    const int fixedIndex = u8(m_record, m_shortForm ? 64 : 72);
    const int fixedFlag = u8(m_record, m_shortForm ? 65 : 73);
    m_fixedText->setText(languageText(fixedTextId(fixedIndex)));
    m_fixedFlag->setText(languageText(fixedFlag ? 1484 : 1483));
    if (!m_shortForm) {
        m_listChoice->setCurrentIndex(u8(m_record, 74));
        m_familySwitch->setCurrentIndex(u8(m_record, 79));
        m_hiddenSwitch->setCurrentIndex(u8(m_record, 80));
        m_timeBlock = m_record.mid(TimeStart, TimeBlockSize);
        m_ntpBlock = m_record.mid(NtpStart, NtpBlockSize);
    } else {
        m_listChoice->setCurrentIndex(u8(m_short, 66));
        m_timeBlock = m_short.mid(TimeStart, TimeBlockSize);
        // The shorter block is copied into a zeroed one of full size, so the code below can use
        // the same offsets for both layouts.
        m_ntpBlock = QByteArray(NtpBlockSize, '\0');
        std::memcpy(m_ntpBlock.data(), m_short.constData() + NtpStart, ShortNtpBlockSize);
        m_familySwitch->setCurrentIndex(u8(m_short, 71));
        // Each block starts with its own length. The server block gets the short length, since
        // only that many bytes go back into a short record.
        qToLittleEndian<qint32>(TimeBlockSize, m_timeBlock.data());
        qToLittleEndian<qint32>(ShortNtpBlockSize, m_ntpBlock.data());
    }

    m_ntpGroup->setChecked(u8(m_ntpBlock, nb(56)) != 0);
    const int server = u8(m_ntpBlock, nb(52));
    if (ntpShiftedIndexes()) {
        // Stored 2 selects item 1. Zero, or a number beyond the list, clears the selection instead
        // of picking a wrong server.
        m_ntpServer->setCurrentIndex(server >= 1 && server <= m_ntpServer->count() ? server - 1
                                                                                   : -1);
    } else if (server == 255) {
        // 255 stands for the user's own server, whose entry follows the three named ones and so
        // has index 3. setParam turns index 3 back into 255.
        m_userNtp->show();
        m_ntpServer->setCurrentIndex(3);
    } else {
        m_ntpServer->setCurrentIndex(server < m_ntpServer->count() ? server : -1);
    }
    // A default read leaves the user's server name as it is on the page.
    if (!defaults) {
        const char *name = m_record.constData() + UserNtpOffset;
        // The search is bounded because the field may come without a closing zero; the whole field
        // is then taken as the name.
        const void *nul = std::memchr(name, 0, UserNtpMaxBytes + 1);
        const int length = nul ? int(static_cast<const char *>(nul) - name) : UserNtpMaxBytes + 1;
        m_userNtp->setText(QString::fromUtf8(name, length));
    }
    m_timeZone->setCurrentIndex(u8(m_ntpBlock, nb(57)));

    const int timeFormat = deviceType() == 3 && !m_shortForm ? u8(m_record, 77)
                                                             : u8(m_timeBlock, tb(16));
    m_timeFormat->setCurrentIndex(timeFormat);
    // Called directly because the box emits no change signal when the loaded index equals the one
    // already selected.
    OnCbnSelchangeTimeformat();
    m_dateFormat->setCurrentIndex(deviceType() == 3 && !m_shortForm ? u8(m_record, 76)
                                                                    : u8(m_timeBlock, tb(17)));

    // setChecked does not emit clicked, so the slot for the user's click does not run here; the
    // enabled group follows from the mode box.
    m_dstGroup->setChecked(u8(m_timeBlock, tb(18)) != 0);
    m_dstChoice->setCurrentIndex(u8(m_timeBlock, tb(19)));
    m_dstMode->setCurrentIndex(u8(m_timeBlock, tb(20)));
    for (int i = 0; i < 6; ++i)
        m_week[i]->setCurrentIndex(u8(m_timeBlock, tb(21 + i)));

    // The clock's year is a 16-bit distance from 2000, so 24 means 2024. The daylight saving years
    // further down use a single byte with the same base.
    const int year = 2000 + qFromLittleEndian<quint16>(m_timeBlock.constData() + tb(8));
    const int month = u8(m_timeBlock, tb(10));
    const int day = u8(m_timeBlock, tb(11));
    const int hour = u8(m_timeBlock, tb(12));
    const int minute = u8(m_timeBlock, tb(13));
    const int second = u8(m_timeBlock, tb(14));
    if (Service::getSettings()->editionFlag(EditionFlag::PersianCalendar))
        showPersian(QDate(year, month, day));
    if (isValidDeviceTime(year, month, day, hour, minute, second)) {
        {
            const QSignalBlocker quiet(m_deviceDate);
            m_deviceDate->setDate(QDate(year, month, day));
        }
        // The signal is left on here so that the AM/PM field is worked out for the new time. If
        // this marks the clock as changed, the reset at the end takes the mark back.
        m_deviceTime->setTime(QTime(hour, minute, second));
    }
    for (int end = 0; end < 2; ++end) {
        // The start has its date at 32 to 34 and its time at 36 to 38, and the end has the same
        // layout 8 bytes on, at 40 to 42 and 44 to 46. The byte between date and time is left
        // alone.
        const int at = end ? 40 : 32;
        const int y = 2000 + u8(m_timeBlock, tb(at));
        const int mo = u8(m_timeBlock, tb(at + 1));
        const int d = u8(m_timeBlock, tb(at + 2));
        const int h = u8(m_timeBlock, tb(at + 4));
        const int mi = u8(m_timeBlock, tb(at + 5));
        const int s = u8(m_timeBlock, tb(at + 6));
        // A device without a daylight saving date keeps the PC's present
        // date and time in the fields; their tool tips say so.
        const bool held = isValidDeviceTime(y, mo, d, h, mi, s);
        // Remembered for setParam, which must not send the PC's time in place of a date the device
        // never had.
        m_dstHeld[end] = held;
        const QString tip = held ? QString() : languageText(94050);
        dstDate(end)->setToolTip(tip);
        dstTime(end)->setToolTip(tip);
        weekTime(end)->setToolTip(tip);
        if (!held)
            continue;
        {
            const QSignalBlocker quiet(dstDate(end));
            dstDate(end)->setDate(QDate(y, mo, d));
        }
        dstTime(end)->setTime(QTime(h, mi, s));
        // Week rule and date rule share one stored time, so both fields show it, whichever mode is
        // active.
        weekTime(end)->setTime(QTime(h, mi, s));
    }
    // What the page shows now is the device's own clock and daylight saving.
    m_clockChanged = false;
    // Keeps the state as read, so that dstWritten can tell when the user has just turned daylight
    // saving on.
    m_dstHeldOn = m_dstGroup->isChecked();
    m_dstEdited[0] = m_dstEdited[1] = false;
    setPageReady();
    setEnabled(true);
    return 0;
}

// Collects the widgets into the blocks and sends one record. The blocks are patched rather than
// rebuilt, so bytes the page does not know go back as they were read. Returns 1 when there is no
// session or the daylight saving range is refused, both before anything is sent, and otherwise the
// result of the write.
int GeneralPage::setParam()
{
    if (!session())
        return 1;
    const int serverItem = m_ntpServer->currentIndex();
    setU8(m_ntpBlock, nb(56), m_ntpGroup->isChecked() ? 1 : 0);
    // The reverse of the mapping in readValues: item 1 is stored as 2, and no selection as 0.
    if (ntpShiftedIndexes())
        setU8(m_ntpBlock, nb(52), serverItem < 0 ? 0 : serverItem + 1);
    else
        setU8(m_ntpBlock, nb(52), serverItem == 3 ? 255 : qMax(0, serverItem));

    // The full record is rebuilt from zero, so whatever is neither in one of the two blocks nor
    // set below goes out as zero. A new field outside the blocks needs a line of its own here.
    m_record.fill('\0');
    // The name is cut to one byte less than readValues looks at, and the buffer has just been
    // zeroed, so a closing zero always follows it.
    const QByteArray server = utf8Prefix(m_userNtp->text(), UserNtpMaxBytes);
    std::memcpy(m_record.data() + UserNtpOffset, server.constData(), size_t(server.size()));
    qToLittleEndian<qint32>(RecordSize, m_record.data());
    setU8(m_ntpBlock, nb(57), qMax(0, m_timeZone->currentIndex()));

    // The order of start and end is checked in date mode only; week rules are sent as chosen.
    const bool weekMode = m_dstMode->currentIndex() == 0;
    if (!weekMode) {
        int order = compareMonthDay(m_dstStartDate->date(), m_dstEndDate->date());
        if (order == 0)
            order = compareTimeOfDay(m_dstStartTime->time(), m_dstEndTime->time());
        // Equal start and end are accepted. On a nonzero answer the end is set to the start, which
        // passes this check next time, but the save still stops here and the user has to start it
        // again.
        if (order > 0) {
            Dialog_Base box(new Widget_ConfirmBox(languageText(153)), languageText(1631), this);
            box.activateWindow();
            if (box.exec() != 0) {
                m_dstEndDate->setDate(m_dstStartDate->date());
                m_dstEndTime->setTime(m_dstStartTime->time());
            }
            return 1;
        }
    }

    const QDate date = m_deviceDate->date();
    const QTime time = m_deviceTime->time();
    qToLittleEndian<quint16>(quint16(date.year() - 2000), m_timeBlock.data() + tb(8));
    setU8(m_timeBlock, tb(10), date.month());
    setU8(m_timeBlock, tb(11), date.day());
    setU8(m_timeBlock, tb(12), time.hour());
    setU8(m_timeBlock, tb(13), time.minute());
    setU8(m_timeBlock, tb(14), time.second());
    if (formatsAt76()) {
        setU8(m_record, 77, qMax(0, m_timeFormat->currentIndex()));
        setU8(m_record, 76, qMax(0, m_dateFormat->currentIndex()));
    } else {
        setU8(m_timeBlock, tb(16), qMax(0, m_timeFormat->currentIndex()));
        setU8(m_timeBlock, tb(17), qMax(0, m_dateFormat->currentIndex()));
    }
    setU8(m_timeBlock, tb(18), m_dstGroup->isChecked() ? 1 : 0);
    setU8(m_timeBlock, tb(19), qMax(0, m_dstChoice->currentIndex()));
    setU8(m_timeBlock, tb(20), qMax(0, m_dstMode->currentIndex()));
    // Only the fields of the active mode are written. The bytes of the other mode keep what the
    // device sent.
    if (weekMode) {
        for (int i = 0; i < 6; ++i)
            setU8(m_timeBlock, tb(21 + i), qMax(0, m_week[i]->currentIndex()));
    } else {
        for (int end = 0; end < 2; ++end) {
            if (!dstWritten(end))
                continue;
            const QDate d = dstDate(end)->date();
            const int at = end ? 40 : 32;
            setU8(m_timeBlock, tb(at), d.year() - 2000);
            setU8(m_timeBlock, tb(at + 1), d.month());
            setU8(m_timeBlock, tb(at + 2), d.day());
        }
    }
    // The times lie in the same bytes for both modes, so they are written outside the mode branch
    // and taken from the fields of the active one.
    for (int end = 0; end < 2; ++end) {
        // The PC's present time shown where the device held none is not
        // the device's: it goes back as the device sent it.
        if (!dstWritten(end))
            continue;
        const QTime t = weekMode ? weekTime(end)->time() : dstTime(end)->time();
        const int at = end ? 44 : 36;
        setU8(m_timeBlock, tb(at), t.hour());
        setU8(m_timeBlock, tb(at + 1), t.minute());
        setU8(m_timeBlock, tb(at + 2), t.second());
    }

    const QByteArray *out = &m_record;
    if (!m_shortForm) {
        std::memcpy(m_record.data() + TimeStart, m_timeBlock.constData(), TimeBlockSize);
        std::memcpy(m_record.data() + NtpStart, m_ntpBlock.constData(), NtpBlockSize);
        setU8(m_record, 74, qMax(0, m_listChoice->currentIndex()));
        setU8(m_record, 80, qMax(0, m_hiddenSwitch->currentIndex()));
        setU8(m_record, 79, qMax(0, m_familySwitch->currentIndex()));
        // The device takes the page's clock only when the user set it.
        setU8(m_record, ChangeTimeOffset, m_clockChanged ? 1 : 0);
    } else {
        // The short record still holds the bytes as read, so what the page does not set goes back
        // unchanged. The user's server name and the mark for a changed clock were not read from
        // this layout and are not sent with it.
        std::memcpy(m_short.data() + TimeStart, m_timeBlock.constData(), TimeBlockSize);
        std::memcpy(m_short.data() + NtpStart, m_ntpBlock.constData(), ShortNtpBlockSize);
        setU8(m_short, 66, qMax(0, m_listChoice->currentIndex()));
        setU8(m_short, 71, qMax(0, m_familySwitch->currentIndex()));
        qToLittleEndian<qint32>(ShortSize, m_short.data());
        out = &m_short;
    }
    return RemoteConfig::writeParam(session(), ParamId, *out);
}

// Shows the outcome of the sync button in the window's status. The failure text is built from the
// last recorded parameter write, which is why the caller clears that record before saving.
void GeneralPage::reportSyncSave(int result)
{
    SystemPages::showWindowStatus(
        this, result == 0 ? languageText(613) + QLatin1Char(' ') + languageText(649)
                          : SystemPages::saveFailureText(languageText(613), DevLastParamWrite()));
}

// Takes the PC's time and saves at once. setParam sends the whole page, so other edits not yet
// saved go to the device with it.
void GeneralPage::OnBnClickedButtonPc()
{
    // Set by hand because the date is changed with its signals blocked, and the time may already
    // be equal and emit nothing. Without the mark a full record would tell the device to keep its
    // own clock.
    m_clockChanged = true;
    const QDateTime now = LUClock::instance()->now();
    {
        const QSignalBlocker quiet(m_deviceDate);
        m_deviceDate->setDate(now.date());
    }
    m_deviceTime->setTime(now.time());
    // setParam can stop before it writes anything, and the message must not then quote the failure
    // of an earlier write.
    DevForgetParamWrite();
    reportSyncSave(setParam());
}

void GeneralPage::OnDtnDatetimechangeTime()
{
    OnCbnSelchangeTimeformat();
    // Loading and the page's own clock change the time with the edit state
    // not ready or signals blocked: only the user's edits get here then.
    if (PageEditState::active().paramPageReady)
        m_clockChanged = true;
}

// An end is sent if the device held it, if the user edited it, or if daylight saving was off when
// read and is on now. In the last case both ends go out with the values on display, since the rule
// being switched on needs them.
bool GeneralPage::dstWritten(bool end) const
{
    return m_dstHeld[end] || m_dstEdited[end] || (m_dstGroup->isChecked() && !m_dstHeldOn);
}

// Start and end are marked separately, so editing one does not send the placeholder shown for the
// other. Date, date-mode time and week-mode time all count for the same end.
void GeneralPage::onDstEdited(bool end)
{
    if (PageEditState::active().paramPageReady)
        m_dstEdited[end] = true;
}

void GeneralPage::onDeviceDateEdited()
{
    if (PageEditState::active().paramPageReady)
        m_clockChanged = true;
}

void GeneralPage::OnCbnSelchangeTimeformat()
{
    update();
    // No selection (-1) is treated like item 0, the 24-hour display.
    if (m_timeFormat->currentIndex() <= 0) {
        m_amPm->hide();
        m_deviceTime->setDisplayFormat(QStringLiteral("hh:mm:ss"));
        return;
    }
    m_amPm->show();
    m_amPm->setText(languageText(m_deviceTime->time().hour() <= 12 ? 1485 : 1486));
    m_deviceTime->setDisplayFormat(QStringLiteral("hh:mm:ss a"));
}

void GeneralPage::OnCbnSelchangeDateformat()
{
    update();
    // The order matches the three texts of the format box, and the index is also the stored value.
    // Any other index leaves the present display format in place.
    static const char *const formats[3] = {"MM/dd/yyyy", "yyyy-MM-dd", "dd/MM/yyyy"};
    const int index = m_dateFormat->currentIndex();
    if (index < 0 || index > 2)
        return;
    for (DateEdit *edit : {m_dstEndDate, m_dstStartDate, m_deviceDate})
        edit->setDisplayFormat(QString::fromLatin1(formats[index]));
}

// Both groups stay visible, but just the one for the chosen mode can be edited: index 0 is the
// week rule, anything else the date rule.
void GeneralPage::OnCbnSelchangeDstmode()
{
    const bool week = m_dstMode->currentIndex() == 0;
    m_weekGroup->setEnabled(week);
    m_dateGroup->setEnabled(!week);
}

// Checking the group enables its contents, so the choice between week and date fields is applied
// again afterwards.
void GeneralPage::OnBnClickedCheckDst()
{
    if (m_dstGroup->isChecked())
        OnCbnSelchangeDstmode();
}

// Index 3 exists only when the list has the user-defined entry after its three names; for the
// others, and for no selection, the name field is hidden.
void GeneralPage::UserDefined(int index)
{
    m_userNtp->setVisible(index == 3);
}

void GeneralPage::OnTimeChanged(const QDate &date)
{
    if (Service::getSettings()->editionFlag(EditionFlag::PersianCalendar))
        showPersian(date);
}

// Moves the shown time on by one second per tick. At 23:59:59 the addition wraps to 00:00:00,
// which is smaller than the time before, and that is how the change of day is noticed.
void GeneralPage::timeAdd()
{
    const QTime before = m_deviceTime->time();
    const QTime after = before.addSecs(1);
    {
        // A tick is not an edit: with the signal on, the clock would be marked as changed and the
        // next save would set the device's time.
        const QSignalBlocker quiet(m_deviceTime);
        m_deviceTime->setTime(after);
    }
    // The clock runs on into the next day as the device's does.
    if (after < before) {
        const QDate next = m_deviceDate->date().addDays(1);
        {
            const QSignalBlocker quiet(m_deviceDate);
            m_deviceDate->setDate(next);
        }
        // Called directly because the date's own signal was blocked and the Persian label would
        // otherwise keep showing the previous day.
        OnTimeChanged(m_deviceDate->date());
    }
}
