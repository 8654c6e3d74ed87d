/*
 * Reads the device's description as one fixed-size record and shows it as a column of read-only
 * rows. The constructor makes a label and a value box per entry of the row table, initPage takes
 * out rows by language, edition and device family, and getParam decodes the fields at the table's
 * offsets. A row taken out stays out for the life of the page, but its widgets live on, so
 * getParam can fill rows without asking which are shown. setParam sends back the record as last
 * read.
 */
#include "infopage.h"

#include "remoteconfig/framework/paramexchange.h"
#include "remoteconfig/framework/remotedeviceinfo.h"

#include "core/editionflags.h"
#include "core/languagetable.h"
#include "core/settings.h"
#include "device/deviceblocks.h"
#include "device/devicefacade.h"

#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QRegularExpression>
#include <QVBoxLayout>
#include <QtEndian>

#include <cstring>

namespace {

constexpr int ParamId = 502;

struct RowSource
{
    int label;
    int offset;
    int width; // text width; 0: an integer or the flag byte
};

// Rows 1 to 15 in page order.
constexpr RowSource Rows[InFoPage::RowCount] = {
    {216, 40, 0},  {215, 4, 36},   {204, 45, 36},  {218, 153, 36}, {219, 117, 36},
    {217, 189, 36}, {207, 225, 19}, {208, 81, 36},  {209, 256, 36}, {210, 292, 48},
    {211, 44, 0},  {212, 248, 0},  {213, 252, 0},  {214, 244, 0},  {220, 340, 212},
};

// A text field ends at its first NUL or at its width, whichever comes first.
QString fieldText(const QByteArray &record, int offset, int width)
{
    const char *start = record.constData() + offset;
    // The search is bounded by the width because a text that fills its field has no NUL; the field
    // at offset 4 can then give all 36 bytes.
    const void *nul = std::memchr(start, 0, size_t(width));
    const int length = nul ? int(static_cast<const char *>(nul) - start) : width;
    return QString::fromUtf8(start, length);
}

qint32 fieldInt(const QByteArray &record, int offset)
{
    return qFromLittleEndian<qint32>(record.constData() + offset);
}

} // namespace

InFoPage::InFoPage(QWidget *parent)
    : ParamDlg(parent), m_record(RecordSize, '\0'), m_form(new QFormLayout)
{
    infoLabel()->setText(languageText(203));
    setObjectName(QStringLiteral("pageWidget"));
    m_form->setContentsMargins(8, 8, 8, 8);
    m_form->setSpacing(0);
    m_form->setHorizontalSpacing(5);
    m_form->setVerticalSpacing(15);
    for (int i = 0; i < RowCount; ++i) {
        m_labels[size_t(i)] = new QLabel(languageText(Rows[i].label), this);
        m_labels[size_t(i)]->setFixedSize(150, 23);
        m_values[size_t(i)] = new QLineEdit(this);
        m_values[size_t(i)]->setFixedSize(180, 23);
        m_values[size_t(i)]->setReadOnly(true);
        m_form->addRow(m_labels[size_t(i)], m_values[size_t(i)]);
    }
    auto *layout = infoColumn(15);
    layout->addLayout(m_form);
    layout->addStretch();
}

void InFoPage::removeRow(int row)
{
    // Rows count from 1 for callers and from 0 in the arrays. The same row can be asked for again,
    // as row 15 is on each read with an unfit text, so a repeat must return before it reaches the
    // form.
    const size_t i = size_t(row - 1);
    if (m_removed[i])
        return;
    m_removed[i] = true;
    // Taking the row out keeps both widgets alive as the page's children.
    m_form->takeRow(m_values[i]);
    m_labels[i]->hide();
    m_values[i]->hide();
}

void InFoPage::initPage()
{
    const Settings *settings = Service::getSettings();
    if (settings->languageCurrent.value() == 2)
        removeRow(15);
    if (settings->editionFlag(EditionFlag::InfoRowsA)) {
        removeRow(2);
        removeRow(10);
        // One of rows 14 and 1 goes, chosen by the device's bit. Without device information the
        // bit counts as clear and row 1 goes.
        const bool bit2 = deviceInfo() && deviceInfo()->bit(DevInfo::Flags228, 2);
        removeRow(bit2 ? 14 : 1);
        return;
    }
    if (settings->editionFlag(EditionFlag::InfoRowsB)) {
        for (int row : {14, 1, 2, 10})
            removeRow(row);
        return;
    }
    removeRow(9);
    if (familyCode() == 2 || familyCode() == 3) {
        for (int row : {7, 10, 11, 12, 13})
            removeRow(row);
    }
    removeRow(14);
}

bool InFoPage::validRow15(const QString &text)
{
    if (text.isEmpty() || text.size() >= 39)
        return false;
    // The pattern matches one character, and removing all matches leaves just the unwanted ones:
    // "AB-12" leaves nothing and passes, "AB_12" leaves "_" and fails.
    static const QRegularExpression allowed(QStringLiteral("[a-zA-Z0-9-]"));
    QString rest = text;
    rest.remove(allowed);
    return rest.isEmpty();
}

int InFoPage::getParam()
{
    // The query fills a fresh record; a failure keeps the values shown.
    QByteArray previous = m_record;
    m_record.fill('\0');
    // The record opens with its own size, and the record prepared this way is also the block sent
    // with the query.
    qToLittleEndian<qint32>(RecordSize, m_record.data());
    RemoteConfig::ParamRead read;
    read.paramId = ParamId;
    read.condition = RemoteConfig::ParamRead::Block;
    read.block = m_record.constData();
    read.headSize = RecordSize;
    RemoteConfig::ParamData data;
    data.head = m_record;
    const int result = RemoteConfig::readParam(session(), read, &data);
    m_record = data.head;
    if (result != 0) {
        m_record = previous;
        setEnabled(false);
        return 1;
    }
    // Row 15 is left out because its text must first pass validRow15. Of the rows without a width,
    // row 1 is padded to six digits, so 42 shows as 000042, and row 11 is the single byte at 44,
    // between row 1's integer at 40 and row 3's text at 45.
    for (int i = 0; i < RowCount - 1; ++i) {
        const RowSource &row = Rows[i];
        QString text;
        if (row.width)
            text = fieldText(m_record, row.offset, row.width);
        else if (i == 0)
            text = QString::asprintf("%06d", fieldInt(m_record, row.offset));
        else if (i == 10)
            text = languageText(m_record.at(row.offset) ? 1484 : 1483);
        else
            text = QString::number(fieldInt(m_record, row.offset));
        m_values[size_t(i)]->setText(text);
    }
    const QString row15 = fieldText(m_record, Rows[14].offset, Rows[14].width);
    if (!validRow15(row15))
        removeRow(15);
    else
        m_values[14]->setText(row15);
    setPageReady();
    setEnabled(true);
    return 0;
}

int InFoPage::setParam()
{
    if (!deviceInfo() || !session())
        return 1;
    // The size is written again so that the record's head is right even if no read has succeeded
    // yet.
    qToLittleEndian<qint32>(RecordSize, m_record.data());
    return RemoteConfig::writeParam(session(), ParamId, m_record);
}
