/*
 * Lists the cameras a recorder's network search reports and binds the checked ones to free
 * channels in one parameter write. Showing the dialog starts a search after a short delay;
 * foundCallback() collects the raw records into m_found while the query runs, and fillTable()
 * turns them into rows with the same index. Clicks keep m_checked in step with the row selection,
 * and addChecked() reads those flags, not the table, to build the channel records. The page has to
 * call setContext() before Add is pressed, because the capacity rule and the choice of channels
 * rest on it.
 */
#include "ipcaddquick.h"

#include "ipchannels.h"

#include "remoteconfig/framework/pageeditstate.h"
#include "remoteconfig/framework/paramexchange.h"
#include "remoteconfig/framework/remotedeviceinfo.h"

#include "core/languagetable.h"
#include "core/logcategories.h"
#include "device/devicefacade.h"
#include "widgets/model_msghelper.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QTableWidget>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>

#include <cstring>

using namespace IpChannels;

namespace {

// Offsets of a found camera (parameter 310).
enum SearchField {
    FoundAddress = 4, FoundNetmask = 8, FoundPort = 24, FoundModel = 32, FoundText112 = 112,
    FoundProtocol = 148, FoundPoeFree = 151, FoundMac = 152, FoundPoePort = 188,
    FoundPoeChannel = 189, FoundFirmware = 236, FoundName = 296
};

// The most cameras a search lists (the size of the device's own list).
constexpr int MaxFound = 64;

QTableWidgetItem *textItem(const QString &text)
{
    auto *item = new QTableWidgetItem(text);
    item->setTextAlignment(Qt::AlignCenter);
    return item;
}

// The cast keeps bytes above 127 from coming out negative where char is signed: 0xC8 reads as 200,
// not -56.
quint8 byteAt(const QByteArray &r, int offset)
{
    return quint8(r.at(offset));
}

} // namespace

IPCAddQuick::IPCAddQuick(QWidget *parent, RemoteDeviceInfo *info)
    : Widget_DialogBase(parent), m_info(info), m_table(new QTableWidget(this)),
      m_pEditUserName(new QLineEdit(this)), m_pEditPassword(new QLineEdit(this)),
      m_pSearchBtn(new QPushButton(this)), m_pAddBtn(new QPushButton(this)),
      m_pCancelBtn(new QPushButton(this))
{
    setObjectName(QStringLiteral("IPCAddQuick"));
    resize(770, 511);
    setMinimumSize(770, 468);
    m_table->setObjectName(QStringLiteral("IPCtableView"));
    m_table->setMinimumSize(500, 420);
    m_pEditUserName->setObjectName(QStringLiteral("m_pEditUserName"));
    m_pEditPassword->setObjectName(QStringLiteral("m_pEditPassword"));
    // toLatin1() yields one byte per character, so a limit one below the field width leaves room
    // for a terminating zero in the record.
    m_pEditUserName->setMaxLength(TextWidth - 1);
    m_pEditPassword->setMaxLength(TextWidth - 1);

    auto *account = new QHBoxLayout;
    account->addWidget(new QLabel(languageText(717), this));
    account->addWidget(m_pEditUserName);
    account->addStretch();
    account->addWidget(new QLabel(languageText(720), this));
    account->addWidget(m_pEditPassword);
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(m_pSearchBtn);
    buttons->addWidget(m_pAddBtn);
    buttons->addWidget(m_pCancelBtn);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_table);
    layout->addLayout(account);
    layout->addLayout(buttons);

    initTable();
    m_pEditUserName->setText(QStringLiteral("admin"));
    m_pEditPassword->setEchoMode(QLineEdit::Password);
    connect(m_pSearchBtn, &QPushButton::clicked, this, &IPCAddQuick::Refresh);
    connect(m_pCancelBtn, &QPushButton::clicked, this, &IPCAddQuick::OnCancelClicked);
    connect(m_pAddBtn, &QPushButton::clicked, this, &IPCAddQuick::OnAddClicked);
    connect(m_table, &QTableWidget::cellClicked, this, &IPCAddQuick::OnCellClicked);
    connect(m_table, &QTableWidget::cellChanged, this, &IPCAddQuick::OnCellChanged);
}

void IPCAddQuick::initTable()
{
    m_pSearchBtn->setText(languageText(612));
    m_pAddBtn->setText(languageText(771));
    m_pCancelBtn->setText(languageText(1496));
    m_table->setColumnCount(8);
    m_table->setHorizontalHeaderLabels({QString(), languageText(164), languageText(175),
                                        languageText(176), languageText(182), languageText(183),
                                        languageText(186), languageText(205)});
    const int widths[] = {20, 32, 120, 50, 120, 120, 140, 140};
    for (int column = 0; column < 8; ++column)
        m_table->setColumnWidth(column, widths[column]);
    m_table->horizontalHeader()->setFixedHeight(30);
    m_table->verticalHeader()->hide();
    m_table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_table->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_table->setSelectionMode(QAbstractItemView::MultiSelection);
    m_table->setFocusPolicy(Qt::NoFocus);
    m_table->setShowGrid(false);
    m_table->setAlternatingRowColors(false);
    m_checked = QVector<bool>(MaxFound, false);
    for (QPushButton *b : {m_pSearchBtn, m_pAddBtn, m_pCancelBtn})
        b->setEnabled(false);
}

void IPCAddQuick::showEvent(QShowEvent *event)
{
    // search() blocks until the query is done, so the delay gives the window time to paint first.
    // With this as the context, the pending call is dropped if the dialog is destroyed earlier.
    QTimer::singleShot(400, this, &IPCAddQuick::Refresh);
    Widget_DialogBase::showEvent(event);
}

// A static function, so it gets the dialog back through the request's user pointer. Cameras beyond
// MaxFound are dropped, which keeps each row index within m_checked.
void IPCAddQuick::foundCallback(const void *record, void *dialog)
{
    auto *self = static_cast<IPCAddQuick *>(dialog);
    if (!record || !self || self->m_found.size() >= MaxFound)
        return;
    // This constructor copies the bytes, so the list does not depend on the caller's buffer
    // afterwards, and each stored record has the full length that channelRecord() indexes into.
    self->m_found.append(QByteArray(static_cast<const char *>(record), SearchRecordSize));
}

void IPCAddQuick::Refresh()
{
    search();
}

int IPCAddQuick::search()
{
    m_found.clear();
    m_table->clearContents();
    m_table->setRowCount(0);
    // The query's input is four bytes out of the device info block, or 0 without device info.
    // memcpy reads them whatever their alignment; the block must reach four bytes past
    // SearchInputOffset.
    quint32 input = 0;
    if (m_info)
        std::memcpy(&input, m_info->block.constData() + SearchInputOffset, sizeof input);
    ParamTemporaryRequest request;
    std::memset(&request, 0, sizeof request);
    request.param_id = SearchParamId;
    request.input = &input;
    request.element_size = SearchRecordSize;
    request.element_callback = &IPCAddQuick::foundCallback;
    request.user = this;
    const int result = DevQueryTemporaryParam(m_info ? m_info->session : nullptr, &request);
    qCDebug(lcDevice, "quickAddRet %d", result);
    if (result == 0) {
        fillTable();
        RemoteConfig::PageEditState::active().paramPageReady = true;
        setEnabled(true);
    } else {
        setEnabled(false);
    }
    for (QPushButton *b : {m_pSearchBtn, m_pAddBtn, m_pCancelBtn})
        b->setEnabled(true);
    return result;
}

void IPCAddQuick::fillTable()
{
    // Without the blocker, each item placed would emit cellChanged and run OnCellChanged() on a
    // half-built row.
    const QSignalBlocker blocker(m_table);
    m_table->setRowCount(int(m_found.size()));
    for (int row = 0; row < m_found.size(); ++row) {
        const QByteArray &r = m_found.at(row);
        auto *check = new QTableWidgetItem;
        check->setFlags(Qt::ItemIsSelectable | Qt::ItemIsUserCheckable | Qt::ItemIsEnabled);
        check->setCheckState(Qt::Unchecked);
        m_table->setItem(row, 0, check);
        const QStringList cells = {QString::number(row + 1),
                                   paddedOctets(r, FoundAddress),
                                   QString::number(qint32(number(r, FoundPort, 4))),
                                   text(r, FoundName, TextWidth),
                                   text(r, FoundModel, 80),
                                   text(r, FoundMac, TextWidth),
                                   text(r, FoundFirmware, TextWidth)};
        for (int c = 0; c < cells.size(); ++c)
            m_table->setItem(row, c + 1, textItem(cells.at(c)));
    }
    // A text column widens to its longest text and heading, never below
    // the width the dialog gave it: a found camera's address, name or
    // firmware is read whole.
    for (int c = 1; c < m_table->columnCount(); ++c) {
        // Read before resizeColumnToContents() overwrites it. With 120 given, contents needing 90
        // leave the column at 120 and contents needing 150 widen it to 150; a later search then
        // starts from 150.
        const int given = m_table->columnWidth(c);
        m_table->resizeColumnToContents(c);
        m_table->setColumnWidth(c, qMax(given, m_table->columnWidth(c)));
    }
}

// Stores the selection state the helper hands back in m_checked, which is what addChecked() goes
// by. When the helper returns false the flag keeps its value.
void IPCAddQuick::OnCellClicked(int row, int column)
{
    if (row < 0 || column < 0 || row >= m_checked.size())
        return;
    if (bool selected = false; checkFollowsSelection(m_table, row, 0, &selected))
        m_checked[row] = selected;
}

void IPCAddQuick::OnCellChanged(int row, int column)
{
    if (row < 0 || column < 0)
        return;
    selectionFollowsCheck(m_table, row, column);
}

void IPCAddQuick::OnCancelClicked()
{
    emit doneRequest(RESULT_CANCEL, nullptr);
}

void IPCAddQuick::OnAddClicked()
{
    addChecked();
    emit doneRequest(RESULT_YES, nullptr);
}

void IPCAddQuick::toast(const QString &text) const
{
    if (Model_MsgHelper *helper = Service::getMsgHelper())
        helper->showMessage(text);
}

// Translates a search record into a channel record. It starts zeroed, and Channel is left for
// addChecked() to set. Each replace() must put in as many bytes as it takes out: a different
// length would shift the later offsets and change the record's size.
QByteArray IPCAddQuick::channelRecord(const QByteArray &f) const
{
    QByteArray r(RecordSize, '\0');
    setNumber(&r, Size, 4, RecordSize);
    setNumber(&r, Port, 4, number(f, FoundPort, 4));
    setText(&r, UserName, TextWidth, m_pEditUserName->text().toLatin1());
    setText(&r, Password, TextWidth, m_pEditPassword->text().toLatin1());
    r[Protocol] = f.at(FoundProtocol);
    r[Configured] = 1;
    r[Configured + 1] = f.at(149);
    r[State + 1] = f.at(150);
    r[PoeFree] = f.at(FoundPoeFree);
    r.replace(96, 4, f.mid(192, 4));
    r.replace(100, 4, f.mid(196, 4));
    r.replace(Text104, TextWidth, f.mid(FoundMac, TextWidth));
    r.replace(Text140, TextWidth, f.mid(FoundText112, TextWidth));
    r.replace(Text176, 8, f.mid(FoundModel, 8));
    r.replace(Text212, TextWidth, f.mid(FoundName, TextWidth));
    r.replace(Text248, TextWidth, f.mid(FoundFirmware, TextWidth));
    r.replace(Netmask, 4, f.mid(FoundNetmask, 4));
    // The search record holds the address as four bytes, the channel record as text, so it is
    // written out here; the netmask stays four bytes in both.
    setText(&r, Address, AddressWidth,
            normalizeAddress(paddedOctets(f, FoundAddress)).toLatin1());
    r.replace(392, 4, f.mid(12, 4));
    r.replace(396, 4, f.mid(16, 4));
    r.replace(400, 4, f.mid(20, 4));
    r.replace(404, 4, f.mid(28, 4));
    r[408] = f.at(FoundPoePort);
    r[409] = f.at(FoundPoeChannel);
    return r;
}

// Collects the checked rows, tests their number, then gives each camera a channel. Nothing is sent
// until all of them have one, so a refusal leaves the device unchanged.
int IPCAddQuick::addChecked()
{
    QList<int> rows;
    for (int row = 0; row < m_found.size() && row < m_checked.size(); ++row) {
        if (m_checked[row])
            rows.append(row);
    }
    m_checked.fill(false);
    if (rows.isEmpty())
        return 1;
    // The page's one rule: the cameras must fit beside the bound ones and
    // the analog channels switched on.
    const Context &c = m_context;
    const int inUse = int(std::count(c.inUse.cbegin(), c.inUse.cend(), true));
    if (!fits(c.deviceType, c.channelCount, inUse, c.analogOn, int(rows.size()))) {
        toast(QStringLiteral("Add too much IPCamera!"));
        return 1;
    }
    if (rows.size() > MaxRecordsPerWrite) {
        toast(QStringLiteral("At most %1 cameras can be added at once.").arg(MaxRecordsPerWrite));
        return 1;
    }
    // A copy, so that channels handed out in this batch count as taken for the next camera while
    // the page's context stays unchanged.
    QVector<bool> inUseNow = c.inUse;
    // Returns a position in the context's lists, not a channel number, and marks it taken. With
    // inUse {true, false, true, false, false}, freeFrom(2) gives 3, the next call 4 and the one
    // after that -1.
    const auto freeFrom = [&inUseNow](int start) {
        for (int b = start; b < inUseNow.size(); ++b) {
            if (!inUseNow[b]) {
                inUseNow[b] = true;
                return b;
            }
        }
        return -1;
    };
    QByteArray elements;
    for (int row : rows) {
        const QByteArray &f = m_found.at(row);
        QByteArray r = channelRecord(f);
        int channel = -1;
        // Three cases: a camera with FoundPoeFree 1, or a device without PoE channels, takes the
        // first free position; one with FoundPoePort 1 names its channel itself; the others search
        // past the PoE positions. With poeChannels 4, that last search begins at position 4.
        if (byteAt(f, FoundPoeFree) == 1 || c.poeChannels == 0) {
            const int b = freeFrom(0);
            // value() answers -1 for a position of -1 as well, so a failed search ends in the
            // refusal below.
            channel = c.channels.value(b, -1);
        } else if (byteAt(f, FoundPoePort) == 1) {
            channel = byteAt(f, FoundPoeChannel);
        } else {
            const int b = freeFrom(c.poeChannels);
            channel = c.channels.value(b, -1);
        }
        // A camera without a free channel would go out addressed to none:
        // the whole add is refused instead.
        if (channel < 0) {
            toast(QStringLiteral("Add too much IPCamera!"));
            return 1;
        }
        setNumber(&r, Channel, 4, channelWord(channel));
        elements += r;
    }
    const int result = RemoteConfig::writeList(m_info ? m_info->session : nullptr, ParamId,
                                               elements, int(rows.size()));
    qCDebug(lcDevice, "quick add: write of %lld cameras: %d", qlonglong(rows.size()), result);
    return result;
}
