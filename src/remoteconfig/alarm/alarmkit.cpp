/*
 * Edits the sensors of an alarm kit, one record each, in a table and three editors of which one
 * view is shown at a time. AlarmKit owns the records: refresh hands them to the table and to the
 * open editor, a click in the last column opens the editor that matches the record's kind, and
 * showView writes the open editor back before it switches. The editors hold copies, so a change
 * reaches m_records only through writeBack, and the table's ticks and lists only through
 * storeInto. setParam runs both and then sends the list.
 */
#include "alarmkit.h"

#include "remoteconfig/framework/alarmoptions.h"

#include "remoteconfig/framework/fieldform.h"
#include "remoteconfig/framework/pageeditstate.h"
#include "remoteconfig/framework/paramwidgets.h"
#include "remoteconfig/framework/recschedulebox.h"

#include "core/iconpath.h"
#include "core/languagetable.h"
#include "device/configrecords.h"

#include <QCoreApplication>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QSignalBlocker>
#include <QTableWidget>
#include <QVBoxLayout>

#include <cstddef>
#include <cstring>

using namespace RemoteConfig;

namespace {

constexpr int NameAt = int(offsetof(AlarmKitRecord, name));
// Counted in Latin-1 bytes; a name of the full 24 has no terminating zero.
constexpr int NameSize = 24;
constexpr int BlockAt = int(offsetof(AlarmKitRecord, block));
constexpr int KindAt = int(offsetof(AlarmKitRecord, kind));
constexpr int NumberAt = int(offsetof(AlarmKitRecord, number));
// Left and top edge of the siren grid in pixels; the hours are drawn above it and the days beside
// it.
constexpr int Origin = 30;

constexpr auto &at = recordByte;

// Joins the bytes lowest first and reads them as signed: ff ff ff ff gives -1.
qint32 i32(const QByteArray &r, int offset)
{
    quint32 v = 0;
    for (int i = 0; i < 4; ++i)
        v |= quint32(at(r, offset + i)) << (8 * i);
    return qint32(v);
}

// Stops at the end of the array, so a short one is not written past its end.
void putI32(QByteArray &r, int offset, qint32 value)
{
    for (int i = 0; i < 4 && offset + i < r.size(); ++i)
        r[offset + i] = char((quint32(value) >> (8 * i)) & 0xff);
}

// The kind picks icon and editor: 0 to 2 use the link editor, 3 the shock editor, 4 the siren
// editor. Others have neither.
int kindOf(const QByteArray &r)
{
    return at(r, KindAt);
}

// Names take Latin-1 characters only.
QValidator *latin1Validator(QObject *parent)
{
    // Control characters, including 0x7f to 0x9f, are refused; the star lets the field be empty.
    return new QRegularExpressionValidator(
        QRegularExpression(QStringLiteral("[\\x{20}-\\x{7e}\\x{a0}-\\x{ff}]*")), parent);
}

QLabel *label(int textId)
{
    auto *l = new QLabel(languageText(textId));
    l->setFixedSize(100, 23);
    return l;
}

CheckBox *check(int textId, const char *name)
{
    return formCheck(name, languageText(textId));
}

QHBoxLayout *fieldRow(QWidget *label, QWidget *field)
{
    auto *row = new QHBoxLayout;
    row->addSpacing(10);
    row->addWidget(label);
    row->addSpacing(10);
    row->addWidget(field);
    row->addStretch();
    return row;
}

} // namespace

// --- names ------------------------------------------------------------------

namespace AlarmKitNames {

// One character up to 0xff is one byte in Latin-1, so the string's length can be compared with the
// field's size. An empty name fits.
bool fits(const QString &name)
{
    for (QChar c : name) {
        if (c.unicode() > 0xff)
            return false;
    }
    return name.size() <= NameSize;
}

// Ends at the first zero byte, or takes all 24 bytes when there is none.
QString read(const QByteArray &record)
{
    const QByteArray field = record.mid(NameAt, NameSize);
    const qsizetype end = field.indexOf('\0');
    return QString::fromLatin1(end < 0 ? field : field.left(end));
}

void write(QByteArray *record, const QString &name)
{
    if (record->size() < NameAt + NameSize)
        return;
    // Padding with zeros wipes the rest of a longer old name: a 5-character name is followed by 19
    // zeros. The field keeps its length, so the offsets behind it hold.
    QByteArray field = name.toLatin1().left(NameSize);
    field.append(QByteArray(NameSize - field.size(), '\0'));
    record->replace(NameAt, NameSize, field);
}

} // namespace AlarmKitNames

// --- the table --------------------------------------------------------------

AlarmKitMain::AlarmKitMain(QWidget *parent)
    : ParamDlg(parent), m_a(new ComboBox), m_b(new ComboBox), m_table(new QTableWidget)
{
    setObjectName(QStringLiteral("alarmKitMain"));
    infoLabel()->hide();
    m_a->setObjectName(QStringLiteral("comboA"));
    m_a->setFixedSize(150, 23);
    m_b->setObjectName(QStringLiteral("comboB"));
    m_b->setFixedSize(150, 23);
    m_table->setObjectName(QStringLiteral("sensors"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(10, 10, 10, 10);
    layout->addSpacing(20);
    auto *rowA = new QHBoxLayout;
    rowA->addWidget(label(1131));
    rowA->addSpacing(10);
    rowA->addWidget(m_a);
    rowA->addStretch();
    layout->addLayout(rowA);
    layout->addSpacing(20);
    auto *rowB = new QHBoxLayout;
    rowB->addWidget(label(1992));
    rowB->addSpacing(10);
    rowB->addWidget(m_b);
    rowB->addStretch();
    layout->addLayout(rowB);
    layout->addSpacing(20);
    layout->addWidget(m_table);
    layout->addStretch();
    // activated comes from the user's choice, not from setCurrentIndex, so setRecords can select
    // rows without marking the lists as chosen.
    connect(m_a, &QComboBox::activated, this, [this] { m_chosenA = true; });
    connect(m_b, &QComboBox::activated, this, [this] { m_chosenB = true; });
    connect(m_table, &QTableWidget::itemChanged, this, [this](QTableWidgetItem *item) {
        if (item && item->column() == 0)
            reportEdit(m_table);
    });
}

void AlarmKitMain::initPage()
{
    AlarmOptions::fill(m_a, {1994, 1995});
    AlarmOptions::fill(m_b, {0, 1507, 1508, 1510, 1511});
    m_table->setColumnCount(5);
    m_table->setFixedHeight(400);
    m_table->horizontalHeader()->hide();
    m_table->verticalHeader()->hide();
    m_table->horizontalHeader()->setSectionResizeMode(2, QHeaderView::Stretch);
    m_table->setSelectionBehavior(QAbstractItemView::SelectRows);
    // Stops text editing in the cells; the ticks in column 0 still react to clicks.
    m_table->setEditTriggers(QAbstractItemView::NoEditTriggers);
}

void AlarmKitMain::setRecords(const QList<QByteArray> *records)
{
    static const char *const Icons[] = {"sensor_door", "sensor_pir", "sensor_remote",
                                        "sensor_shock", "sensor_siren"};
    // New records start with both lists untouched, so storeInto leaves value_a and value_b as read
    // until the user picks a row.
    m_chosenA = false;
    m_chosenB = false;
    {
        // Filling the table would otherwise emit itemChanged and be reported as an edit.
        const QSignalBlocker quiet(m_table);
        m_table->clearContents();
        m_table->setRowCount(int(records->size()));
        for (int r = 0; r < records->size(); ++r) {
            const QByteArray &record = records->at(r);
            auto *enable = new QTableWidgetItem;
            enable->setFlags(Qt::ItemIsSelectable | Qt::ItemIsUserCheckable | Qt::ItemIsEnabled);
            enable->setCheckState(at(record, offsetof(AlarmKitRecord, enable)) ? Qt::Checked
                                                                               : Qt::Unchecked);
            m_table->setItem(r, 0, enable);
            const int kind = kindOf(record);
            // A kind above 4 would index past the five icons; its cell stays empty.
            if (kind >= 0 && kind <= 4) {
                auto *icon = new QTableWidgetItem(QIcon(iconPath(QLatin1String(Icons[kind]))),
                                                  QString());
                m_table->setItem(r, 1, icon);
            }
            const auto text = [](const QString &t, Qt::ItemFlags flags) {
                auto *item = new QTableWidgetItem(t);
                item->setFlags(flags);
                item->setTextAlignment(Qt::AlignCenter);
                return item;
            };
            m_table->setItem(r, 2, text(AlarmKitNames::read(record), Qt::ItemIsEnabled));
            m_table->setItem(r, 3, text(QString::number(i32(record, NumberAt)), Qt::ItemIsEnabled));
            // The cell that opens the editor: OnCellClicked reacts to column 4 alone.
            m_table->setItem(r, 4, text(languageText(1993), Qt::ItemIsSelectable | Qt::ItemIsEnabled));
        }
    }
    // The page has one pair of lists for all the records, and they show the values of the last
    // one.
    const QByteArray last = records->isEmpty() ? QByteArray() : records->last();
    // A value without a row clears the selection instead of showing a wrong text.
    const auto choose = [](ComboBox *box, int value) {
        box->setCurrentIndex(value < box->count() ? value : -1);
    };
    choose(m_a, at(last, offsetof(AlarmKitRecord, value_a)));
    choose(m_b, at(last, offsetof(AlarmKitRecord, value_b)));
}

// Row r of the table belongs to record r, so the list must be the one last given to setRecords. A
// value the user picked in either list goes into every record.
void AlarmKitMain::storeInto(QList<QByteArray> *records) const
{
    for (int r = 0; r < records->size(); ++r) {
        QByteArray &record = (*records)[r];
        if (m_chosenA && m_a->currentIndex() >= 0)
            record[int(offsetof(AlarmKitRecord, value_a))] = char(m_a->currentIndex());
        if (m_chosenB && m_b->currentIndex() >= 0)
            record[int(offsetof(AlarmKitRecord, value_b))] = char(m_b->currentIndex());
        const QTableWidgetItem *enable = m_table->item(r, 0);
        if (!enable)
            continue;
        // A stored 2 stays 2 while ticked and becomes 0 when cleared; a stored 0 becomes 1 when
        // ticked.
        const int byte = int(offsetof(AlarmKitRecord, enable));
        const bool on = enable->checkState() == Qt::Checked;
        // A ticked box keeps the device's own non-zero value.
        if (on != (at(record, byte) != 0))
            record[byte] = char(on ? 1 : 0);
    }
}

// --- the shock editor -------------------------------------------------------

AlarmKitSub1::AlarmKitSub1(QWidget *parent) : QWidget(parent), m_edit(new QLineEdit)
{
    setObjectName(QStringLiteral("shockEditor"));
    m_edit->setObjectName(QStringLiteral("name"));
    m_edit->setFixedSize(200, 23);
    // Length limit and validator hold typed names to what AlarmKitNames::fits accepts; writeBack
    // checks again.
    m_edit->setMaxLength(NameSize);
    m_edit->setValidator(latin1Validator(m_edit));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(20, 20, 20, 20);
    layout->addLayout(fieldRow(label(717), m_edit));
    layout->addStretch();
}

void AlarmKitSub1::setName(const QString &name)
{
    m_edit->setText(name);
}

QString AlarmKitSub1::name() const
{
    return m_edit->text();
}

// --- the siren editor -------------------------------------------------------

AlarmKitSub2::AlarmKitSub2(QWidget *parent) : QFrame(parent), m_block(BlockSize, '\0')
{
    setObjectName(QStringLiteral("sirenEditor"));
}

void AlarmKitSub2::setSchedule(const QByteArray &block)
{
    // The block is cut or padded to BlockSize because paintEvent and toggle index it without a
    // check, as r * 48 + c, up to 6 * 48 + 47 = 335.
    m_block = block.left(BlockSize);
    m_block.append(QByteArray(BlockSize - m_block.size(), '\0'));
    update();
}

void AlarmKitSub2::resizeEvent(QResizeEvent *event)
{
    QFrame::resizeEvent(event);
    // The 31 is the origin of 30 plus a pixel for the closing line. At 600 by 400, the size
    // AlarmKit sets, a cell is 569 / 48 = 11.85 wide and 369 / 7 = 52.71 high, so the last column
    // ends at 599.
    m_cellW = float(width() - 31) / 48.0f;
    m_cellH = float(height() - 31) / 7.0f;
    update();
}

// Drawn back to front: scale and day names, filled cells, grid lines over them, and the drag
// rectangle on top.
void AlarmKitSub2::paintEvent(QPaintEvent *event)
{
    QFrame::paintEvent(event);
    QPainter p(this);
    const QColor text(72, 72, 72, 200);
    p.setPen(QPen(text, 1));
    // A column is half an hour and every fourth line gets a caption with the hour: i = 12 gives 12
    // / 4 * 2 = 6. The caption 24 is left out.
    for (int i = 0; i <= 48; ++i) {
        const int x = int(float(i) * m_cellW + Origin);
        if (i % 4 != 0) {
            p.drawLine(x, 25, x, 30);
        } else {
            if (i != 48)
                p.drawText(x - 4, 15, QString::number(i / 4 * 2));
            p.drawLine(x, 20, x, 30);
        }
    }
    for (int j = 0; j < 7; ++j) {
        const int y = int(float(j + 1) * m_cellH + Origin);
        p.drawText(0, y - 5, languageText(1532 + j));
        p.drawLine(0, y, 30, y);
    }
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(255, 0, 0, 255));
    for (int r = 0; r < 7; ++r) {
        for (int c = 0; c < 48; ++c) {
            if (m_block.at(r * 48 + c))
                p.drawRect(int(Origin + float(c) * m_cellW), int(Origin + float(r) * m_cellH),
                           int(m_cellW + 0.5f), int(m_cellH + 0.5f));
        }
    }
    for (int i = 0; i <= 48; ++i) {
        p.setPen(QColor(100, 100, 100, i % 4 ? 80 : 200));
        const int x = int(m_cellW * float(i)) + Origin;
        p.drawLine(x, 0, x, height());
    }
    p.setPen(QColor(100, 100, 100, 200));
    for (int j = 0; j <= 7; ++j) {
        const int y = int(float(j) * m_cellH) + Origin;
        p.drawLine(0, y, width(), y);
    }
    if (m_dragging) {
        p.setPen(QPen(QColor(0, 85, 225, 255), 1, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin));
        p.setBrush(QColor(0, 85, 255, 85));
        // normalized turns a drag to the left or upwards into a valid rectangle.
        p.drawRect(QRectF(m_start, m_current).normalized());
    }
}

void AlarmKitSub2::mousePressEvent(QMouseEvent *event)
{
    // Only the left button draws: another one would have toggled from the
    // grid's corner.
    if (event->button() != Qt::LeftButton || m_dragging) {
        event->ignore();
        return;
    }
    m_dragging = true;
    m_start = m_current = event->position();
    event->accept();
}

void AlarmKitSub2::mouseMoveEvent(QMouseEvent *event)
{
    if (!m_dragging) {
        event->ignore();
        return;
    }
    m_current = event->position();
    update();
    event->accept();
}

void AlarmKitSub2::mouseReleaseEvent(QMouseEvent *event)
{
    if (!m_dragging || event->button() != Qt::LeftButton) {
        event->ignore();
        return;
    }
    // toggle works from m_start to m_current, so the end point is taken first. A click without
    // movement has both equal and flips one cell.
    m_current = event->position();
    toggle();
    m_dragging = false;
    update();
    event->accept();
}

void AlarmKitSub2::toggle()
{
    // A widget too small for the grid has no cells, and the divisions below need positive sizes.
    if (m_cellW <= 0 || m_cellH <= 0)
        return;
    const double x0 = qMin(m_start.x(), m_current.x());
    const double x1 = qMax(m_start.x(), m_current.x());
    const double y0 = qMin(m_start.y(), m_current.y());
    const double y1 = qMax(m_start.y(), m_current.y());
    // Pixels to cells, the end being one past the last. With cells 11.85 wide, a drag from x = 60
    // to 100 starts at 30 / 11.85, column 2, and ends before 70 / 11.85 + 1, column 6, so columns
    // 2 to 5 flip. The limits cut off what lies outside the grid; a drag wholly outside it leaves
    // the loops empty.
    const int firstColumn = qMax(0, int((x0 - Origin) / m_cellW));
    const int firstRow = qMax(0, int((y0 - Origin) / m_cellH));
    const int endColumn = qMin(48, int((x1 - Origin) / m_cellW + 1));
    const int endRow = qMin(7, int((y1 - Origin) / m_cellH + 1));
    for (int r = firstRow; r < endRow; ++r) {
        for (int c = firstColumn; c < endColumn; ++c) {
            char &slot = m_block[r * 48 + c];
            // Each cell flips by itself, so a mixed selection is inverted, not filled. Non-zero
            // values other than 1 go to 0 first.
            slot = slot ? 0 : 1;
        }
    }
}

// --- the link editor --------------------------------------------------------

AlarmKitSub3::AlarmKitSub3(QWidget *parent)
    : ParamDlg(parent), m_name(new LineEdit(nullptr, 1000)), m_code(new LineEdit(nullptr, 1000)),
      m_time(new ComboBox), m_sirenOn(check(1997, "sirenOn")), m_siren(new ComboBox),
      m_check1475(check(1475, "check1475")), m_check1476(check(1476, "check1476")),
      m_check1998(check(1998, "check1998")), m_record(new GroupBox),
      m_channels(new RecScheduleBox(nullptr, 1, false))
{
    setObjectName(QStringLiteral("linkEditor"));
    infoLabel()->hide();
    m_name->setObjectName(QStringLiteral("name"));
    m_name->setFixedSize(200, 23);
    m_name->setMaxLength(NameSize);
    m_name->setValidator(latin1Validator(m_name));
    m_code->setObjectName(QStringLiteral("code"));
    m_code->setFixedSize(200, 23);
    // Allows five digits, so 99999 can be typed; linkBlock refuses what is above 65535.
    m_code->setValidator(
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]{0,5}")), m_code));
    m_time->setObjectName(QStringLiteral("recordTime"));
    m_time->setFixedSize(200, 23);
    m_siren->setObjectName(QStringLiteral("siren"));
    m_siren->setFixedSize(200, 23);
    m_record->setObjectName(QStringLiteral("recordGroup"));
    m_record->setTitle(languageText(1469));
    m_record->setCheckable(true);
    m_channels->setObjectName(QStringLiteral("channels"));
    m_channels->setButtonSize(30, 20);
    m_channels->setButtonStyleSheet(QStringLiteral(":checked {background-color: rgb(0, 147, 220);}"));

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(20, 20, 20, 20);
    layout->addSpacing(50);
    layout->addLayout(fieldRow(label(717), m_name));
    layout->addSpacing(10);
    layout->addLayout(fieldRow(label(1996), m_code));
    layout->addSpacing(10);
    layout->addLayout(fieldRow(label(1470), m_time));
    layout->addSpacing(10);
    auto *form = new QFormLayout;
    form->setContentsMargins(8, 8, 8, 8);
    form->setHorizontalSpacing(10);
    form->setVerticalSpacing(15);
    form->addRow(m_sirenOn, m_siren);
    form->addRow(m_check1475, m_check1476);
    form->addRow(m_check1998);
    layout->addLayout(form);
    layout->addSpacing(10);
    auto *groupLayout = new QVBoxLayout(m_record);
    groupLayout->setContentsMargins(5, 5, 5, 5);
    groupLayout->setSpacing(4);
    groupLayout->addWidget(m_channels);
    layout->addWidget(m_record);
    layout->addStretch();
}

void AlarmKitSub3::initPage()
{
    m_channels->setButtonCount(channelCount());
    m_channels->setAllButtonText(languageText(682));
    m_channels->setAllButtonWidth(35);
    m_channels->setFirstNumber(0);
    AlarmOptions::fill(m_time, {1509, 1512, 1513, 1515});
}

QLineEdit *AlarmKitSub3::nameEdit() const
{
    return m_name;
}

QLineEdit *AlarmKitSub3::codeEdit() const
{
    return m_code;
}

void AlarmKitSub3::setName(const QString &name)
{
    m_name->setText(name);
}

QString AlarmKitSub3::name() const
{
    return m_name->text();
}

void AlarmKitSub3::setLinkBlock(const QByteArray &block)
{
    // The whole block is kept as a base for linkBlock and for the siren number in fillSirenList;
    // padding keeps the offsets below in range.
    m_block = block.left(LinkSize);
    m_block.append(QByteArray(LinkSize - m_block.size(), '\0'));
    const auto u8 = [this](int field) { return at(m_block, field); };
    // The code is two bytes, low byte first: 0x39 0x30 is 0x3039, shown as 12345.
    m_code->setText(QString::number(u8(0) | u8(1) << 8));
    const int time = u8(offsetof(SensorLinkBlock, record_time));
    // A time without a row selects none, and linkBlock then keeps the stored byte.
    m_time->setCurrentIndex(time < m_time->count() ? time : -1);
    m_sirenOn->setChecked(u8(offsetof(SensorLinkBlock, siren_on)) != 0);
    m_check1475->setChecked(u8(offsetof(SensorLinkBlock, option1475)) != 0);
    m_check1476->setChecked(u8(offsetof(SensorLinkBlock, option1476)) != 0);
    m_check1998->setChecked(u8(offsetof(SensorLinkBlock, option1998)) != 0);
    m_record->setChecked(u8(offsetof(SensorLinkBlock, record_on)) != 0);
    m_channels->setCheckedMask(i32(m_block, offsetof(SensorLinkBlock, channels)));
}

// Starts from the block last loaded, so bytes without a control go back as read. On false the
// block is not complete and must not be stored.
bool AlarmKitSub3::linkBlock(QByteArray *block) const
{
    *block = m_block;
    bool ok = true;
    const QString text = m_code->text();
    // An empty field counts as code 0 and not as an error.
    const uint code = text.isEmpty() ? 0 : text.toUInt(&ok);
    if (!ok || code > 65535)
        return false;
    QByteArray &b = *block;
    b[0] = char(code & 0xff);
    b[1] = char(code >> 8);
    if (m_time->currentIndex() >= 0)
        b[int(offsetof(SensorLinkBlock, record_time))] = char(m_time->currentIndex());
    b[int(offsetof(SensorLinkBlock, siren_on))] = m_sirenOn->isChecked() ? 1 : 0;
    // The mask word taken from the buttons covers 32 channels; on devices with more the stored
    // word stays as it is.
    if (channelCount() <= 32)
        putI32(b, offsetof(SensorLinkBlock, channels), qint32(m_channels->checkedMask()[0]));
    b[int(offsetof(SensorLinkBlock, option1475))] = m_check1475->isChecked() ? 1 : 0;
    b[int(offsetof(SensorLinkBlock, option1476))] = m_check1476->isChecked() ? 1 : 0;
    b[int(offsetof(SensorLinkBlock, record_on))] = m_record->isChecked() ? 1 : 0;
    b[int(offsetof(SensorLinkBlock, option1998))] = m_check1998->isChecked() ? 1 : 0;
    // The row's data is the siren's number, not its position; no row gives 0.
    putI32(b, offsetof(SensorLinkBlock, siren),
           m_siren->currentIndex() >= 0 ? m_siren->currentData().toInt() : 0);
    return true;
}

// Call after setLinkBlock, which brings the siren number searched for. Sirens are the records of
// kind 4; when two share the number, the first is chosen.
void AlarmKitSub3::fillSirenList(const QList<QByteArray> *records)
{
    const qint32 link = i32(m_block, offsetof(SensorLinkBlock, siren));
    const QSignalBlocker quiet(m_siren);
    m_siren->clear();
    int chosen = -1;
    for (const QByteArray &r : *records) {
        if (kindOf(r) != 4)
            continue;
        const qint32 number = i32(r, NumberAt);
        if (number == link && chosen < 0)
            chosen = m_siren->count();
        m_siren->addItem(AlarmKitNames::read(r), number);
    }
    if (chosen < 0) {
        // A link to no listed siren goes back as it is.
        m_siren->addItem(languageText(2000), link);
        chosen = m_siren->count() - 1;
    }
    m_siren->setCurrentIndex(chosen);
}

// --- the page ---------------------------------------------------------------

AlarmKit::AlarmKit(QWidget *parent)
    : ParamDlg(parent), m_main(new AlarmKitMain), m_sub1(new AlarmKitSub1),
      m_sub2(new AlarmKitSub2), m_sub3(new AlarmKitSub3), m_exit(new QPushButton(languageText(68)))
{
    setObjectName(QStringLiteral("pageWidget"));
    infoLabel()->setText(languageText(1991));
    m_exit->setObjectName(QStringLiteral("exit"));
    m_exit->setFixedSize(90, 23);
    for (QWidget *editor : std::initializer_list<QWidget *>{m_sub1, m_sub2, m_sub3})
        editor->setFixedSize(600, 400);
}

void AlarmKit::initPage()
{
    // The table and the link editor are pages themselves and need the session, channel count and
    // device info before their own initPage. The other two editors are plain widgets.
    for (ParamDlg *view : std::initializer_list<ParamDlg *>{m_main, m_sub3}) {
        view->setSession(session());
        view->setChannelCount(channelCount());
        view->setDeviceInfo(deviceInfo());
        view->initPage();
    }
    auto *layout = infoColumn(20, 0, 20);
    for (QWidget *view : std::initializer_list<QWidget *>{m_main, m_sub1, m_sub2, m_sub3})
        layout->addWidget(view);
    auto *row = new QHBoxLayout;
    row->addSpacing(450);
    row->addWidget(m_exit);
    row->addStretch();
    layout->addLayout(row);
    m_main->show();
    m_sub1->hide();
    m_sub2->hide();
    m_sub3->hide();
    m_exit->hide();
    connect(m_main->table(), &QTableWidget::cellClicked, this, &AlarmKit::OnCellClicked,
            Qt::UniqueConnection);
    connect(m_exit, &QPushButton::clicked, this, &AlarmKit::OnBtnExitClicked, Qt::UniqueConnection);
}

void AlarmKit::recordCallback(const void *element, void *user)
{
    if (!element || !user)
        return;
    static_cast<AlarmKit *>(user)->m_records.append(
        QByteArray(static_cast<const char *>(element), RecordSize));
}

int AlarmKit::getParam()
{
    const int result = AlarmOptions::queryRecords(session(), DODIV_PARAM_ALARM_KIT, RecordSize,
                                                  false, false, &m_records);
    m_loaded = result == 0;
    if (result != 0) {
        setEnabled(false);
        return result;
    }
    // Reloads the open editor too, so its edits give way to what the device sent.
    refresh();
    setPageReady();
    setEnabled(true);
    return 0;
}

// The table is refilled in any case. An open editor is reloaded only when its record still exists
// and still has a kind that fits it.
void AlarmKit::refresh()
{
    m_main->setRecords(&m_records);
    if (m_view == Table)
        return;
    if (m_open >= m_records.size()) {
        // The record the editor showed is gone.
        m_sub1->hide();
        m_sub2->hide();
        m_sub3->hide();
        m_exit->hide();
        m_main->show();
        m_view = Table;
        m_open = 0;
        return;
    }
    const QByteArray &r = m_records[m_open];
    const int kind = kindOf(r);
    if (kind <= 2 && m_view == Link) {
        m_sub3->setName(AlarmKitNames::read(r));
        m_sub3->setLinkBlock(r.mid(BlockAt, AlarmKitSub3::LinkSize));
        m_sub3->fillSirenList(&m_records);
    } else if (kind == 3 && m_view == Shock) {
        m_sub1->setName(AlarmKitNames::read(r));
    } else if (kind == 4 && m_view == Siren) {
        m_sub2->setSchedule(r.mid(BlockAt, AlarmKitSub2::BlockSize));
    } else {
        // The record at this position now has another kind. writeBack, called by showView, matches
        // kind with view as well, so nothing of the old editor lands in it.
        showView(Table, 0);
    }
}

// Returns false when the editor holds a name or code that cannot be stored; the callers then stop.
// With the table shown there is nothing to write, which counts as success.
bool AlarmKit::writeBack()
{
    if (m_view == Table || m_open < 0 || m_open >= m_records.size())
        return true;
    QByteArray &r = m_records[m_open];
    const int kind = kindOf(r);
    if (kind == 3 && m_view == Shock) {
        if (!AlarmKitNames::fits(m_sub1->name()))
            return false;
        AlarmKitNames::write(&r, m_sub1->name());
    } else if (kind == 4 && m_view == Siren) {
        r.replace(BlockAt, AlarmKitSub2::BlockSize, m_sub2->schedule());
    } else if (kind <= 2 && m_view == Link) {
        QByteArray block;
        // Name and block are both tested before either is written, so a refused entry leaves the
        // record unchanged.
        if (!AlarmKitNames::fits(m_sub3->name()) || !m_sub3->linkBlock(&block)) {
            m_sub3->codeEdit()->setToolTip(languageText(1996) + QStringLiteral(": 0-65535"));
            return false;
        }
        AlarmKitNames::write(&r, m_sub3->name());
        r.replace(BlockAt, AlarmKitSub3::LinkSize, block);
    }
    return true;
}

// The old editor is written back first, while m_view and m_open still point to it; they change at
// the end. If that fails, the view does not switch and the user stays in the editor.
void AlarmKit::showView(int view, int index)
{
    if (!writeBack())
        return;
    m_main->setVisible(view == Table);
    m_sub1->setVisible(view == Shock);
    m_sub2->setVisible(view == Siren);
    m_sub3->setVisible(view == Link);
    m_exit->setVisible(view != Table);
    if (index >= 0 && index < m_records.size()) {
        const QByteArray &r = m_records[index];
        if (view == Shock) {
            m_sub1->setName(AlarmKitNames::read(r));
        } else if (view == Siren) {
            m_sub2->setSchedule(r.mid(BlockAt, AlarmKitSub2::BlockSize));
        } else if (view == Link) {
            m_sub3->setName(AlarmKitNames::read(r));
            m_sub3->setLinkBlock(r.mid(BlockAt, AlarmKitSub3::LinkSize));
            m_sub3->fillSirenList(&m_records);
        }
    }
    m_view = view;
    m_open = index;
}

// Opens the editor for the clicked row. A kind above 4 has none and leaves the table shown.
void AlarmKit::OnCellClicked(int row, int column)
{
    if (row < 0 || column != 4 || row >= m_records.size())
        return;
    const int kind = kindOf(m_records[row]);
    const int view = kind <= 2 ? Link : kind == 3 ? Shock : kind == 4 ? Siren : Table;
    showView(view, row);
    // Posted, so it is handled after the switch; opening an editor already counts as a change.
    QCoreApplication::postEvent(this, new QEvent(ParamChangedEventType));
}

void AlarmKit::OnBtnExitClicked()
{
    showView(Table, 0);
}

int AlarmKit::setParam()
{
    // After a failed read the list is empty or stale: nothing is sent.
    if (!m_loaded)
        return 1;
    // An editor that refuses its values stops the save before anything is sent.
    if (!writeBack())
        return 1;
    m_main->storeInto(&m_records);
    return AlarmOptions::writeRecords(session(), DODIV_PARAM_ALARM_KIT, m_records);
}
