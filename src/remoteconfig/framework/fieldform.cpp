/*
 * Binds page controls to byte ranges of a record through a list of rows, each with an offset, a
 * width and a coding. The page adds its rows first, then load() fills the controls and remembers
 * the text of the number and text rows. Before saving, refusal() looks for a value that does not
 * fit, and store() then encodes the controls into the record. The remembered texts tell both of
 * them which rows are untouched: those are not checked, and their original bytes are copied
 * instead of being encoded again. After a successful write, markStored() makes the current texts
 * the new reference.
 */
#include "fieldform.h"

#include "paramwidgets.h"

#include "core/languagetable.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QIntValidator>
#include <QLineEdit>
#include <QToolTip>
#include <QtEndian>

#include <cstring>

namespace RemoteConfig {

namespace {

// The sum is formed in qsizetype, so a large offset cannot overflow int and pass the test.
bool fits(const QByteArray &record, int offset, int width)
{
    return offset >= 0 && width > 0 && qsizetype(offset) + width <= record.size();
}

} // namespace

// The row keeps a plain pointer, so the control must outlive the use of the form. The coding
// decides which widget type load() and store() cast it to, and the order of the add calls is the
// order in which refusal() searches.
void FieldForm::addList(QComboBox *box, int offset, int width)
{
    FieldRow row;
    row.control = box;
    row.offset = offset;
    row.width = width;
    row.coding = FieldRow::ListIndex;
    m_rows.push_back(row);
}

void FieldForm::addFlag(QAbstractButton *box, int offset, int width)
{
    FieldRow row;
    row.control = box;
    row.offset = offset;
    row.width = width;
    row.coding = FieldRow::Flag;
    m_rows.push_back(row);
}

// Both limits are narrowed to int for the validator, so they must lie within the 32-bit range.
void FieldForm::addDecimal(QLineEdit *edit, int offset, int width, qint64 min, qint64 max)
{
    FieldRow row;
    row.control = edit;
    row.offset = offset;
    row.width = width;
    row.coding = FieldRow::Decimal;
    row.min = min;
    row.max = max;
    // The validator keeps letters out; a number beyond the range can still
    // be typed digit by digit and is refused at Save.
    edit->setValidator(new QIntValidator(int(min), int(max), edit));
    m_rows.push_back(row);
}

void FieldForm::addText(LineEdit *edit, int offset, int width, TextCoding coding)
{
    FieldRow row;
    row.control = edit;
    row.offset = offset;
    row.width = width;
    row.coding = FieldRow::Text;
    row.text = coding;
    edit->setMaxBytes(width - 1);
    m_rows.push_back(row);
}

// One byte is read unsigned, wider numbers signed: 0xFF gives 255, but 0xFFFF gives -1. Numbers
// need a width of 1, 2 or 4, as any other width takes the four-byte branch. A field outside the
// record reads as 0.
qint64 FieldForm::readNumber(const QByteArray &record, int offset, int width)
{
    if (!fits(record, offset, width))
        return 0;
    const char *p = record.constData() + offset;
    switch (width) {
    case 1:
        return quint8(*p);
    case 2:
        return qFromLittleEndian<qint16>(p);
    default:
        return qFromLittleEndian<qint32>(p);
    }
}

// Only the low bytes are kept, so 300 written to one byte becomes 44; the range has to be checked
// before this call. A field outside the record is skipped.
void FieldForm::writeNumber(QByteArray *record, int offset, int width, qint64 value)
{
    if (!fits(*record, offset, width))
        return;
    char *p = record->data() + offset;
    switch (width) {
    case 1:
        *p = char(quint8(value));
        break;
    case 2:
        qToLittleEndian(qint16(value), p);
        break;
    default:
        qToLittleEndian(qint32(value), p);
        break;
    }
}

QString FieldForm::readText(const QByteArray &record, int offset, int width, TextCoding coding)
{
    if (!fits(record, offset, width))
        return {};
    const char *p = record.constData() + offset;
    // The search stops at the field's width, so a text that fills its field without a NUL does not
    // run into the next one.
    const void *nul = std::memchr(p, 0, size_t(width));
    const int length = nul ? int(static_cast<const char *>(nul) - p) : width;
    switch (coding) {
    case TextCoding::Utf8:
        return QString::fromUtf8(p, length);
    case TextCoding::Latin1:
    case TextCoding::Ascii:
        return QString::fromLatin1(p, length);
    }
    return {};
}

QByteArray FieldForm::encode(const QString &text, TextCoding coding)
{
    return coding == TextCoding::Utf8 ? text.toUtf8() : text.toLatin1();
}

// The length is counted in encoded bytes, with one kept for the NUL: a width of 16 takes 15 bytes,
// and an accented letter in UTF-8 uses two of them. For the single-byte codings the characters are
// checked first, since toLatin1() would replace what it cannot represent, and an embedded NUL
// would end the text early when read back.
QString FieldForm::textRefusal(const QString &text, int width, TextCoding coding)
{
    const char16_t limit = coding == TextCoding::Ascii ? 0x7f : 0xff;
    if (coding != TextCoding::Utf8) {
        for (QChar c : text) {
            if (c.unicode() > limit || c.unicode() == 0)
                return languageText(94002).arg(c);
        }
    }
    if (encode(text, coding).size() > width - 1)
        return languageText(221) + QLatin1Char(' ') + QString::number(width - 1) +
               QLatin1Char(' ') + languageText(222);
    return {};
}

bool FieldForm::isDottedAddress(const QString &text)
{
    const QStringList parts = text.split(QLatin1Char('.'));
    if (parts.size() != 4)
        return false;
    for (const QString &part : parts) {
        bool ok = false;
        const int value = part.toInt(&ok);
        // The sign tests are needed because toInt() accepts signs: "+5" and "-0" would otherwise
        // pass the range check.
        if (!ok || part.size() > 3 || value < 0 || value > 255 || part.startsWith(QLatin1Char('-')) ||
            part.startsWith(QLatin1Char('+')))
            return false;
    }
    return true;
}

QByteArray FieldForm::dottedAddressBytes(const QString &text)
{
    if (!isDottedAddress(text))
        return {};
    const QStringList parts = text.split(QLatin1Char('.'));
    QByteArray out(4, '\0');
    for (int i = 0; i < 4; ++i)
        out[i] = char(quint8(parts.at(i).toInt()));
    return out;
}

void FieldForm::refuse(QWidget *control, const QString &reason)
{
    control->setToolTip(reason);
    control->setFocus();
    QToolTip::showText(control->mapToGlobal(QPoint(0, control->height())), reason, control);
}

QString FieldForm::currentText(const FieldRow &row) const
{
    if (auto *edit = qobject_cast<QLineEdit *>(row.control))
        return edit->text();
    return {};
}

// The row's index comes from its address, so the argument must be a reference into m_rows, not a
// copy. A null entry means no text was remembered, as for lists and flags, and before the first
// load() no row counts as unchanged.
bool FieldForm::unchanged(const FieldRow &row) const
{
    const size_t i = size_t(&row - m_rows.data());
    return i < m_loaded.size() && !m_loaded[i].isNull() && currentText(row) == m_loaded[i];
}

void FieldForm::load(const QByteArray &record)
{
    // Null strings drop what an earlier record left behind; only number and text rows are filled
    // in again below.
    m_loaded.assign(m_rows.size(), QString());
    for (size_t i = 0; i < m_rows.size(); ++i) {
        const FieldRow &row = m_rows[i];
        switch (row.coding) {
        case FieldRow::ListIndex: {
            auto *box = static_cast<QComboBox *>(row.control);
            const qint64 value = readNumber(record, row.offset, row.width);
            // A value beyond the items selects nothing; its byte is kept.
            box->setCurrentIndex(value >= 0 && value < box->count() ? int(value) : -1);
            break;
        }
        case FieldRow::Flag:
            static_cast<QAbstractButton *>(row.control)
                ->setChecked(readNumber(record, row.offset, row.width) != 0);
            break;
        case FieldRow::Decimal: {
            const QString text = QString::number(readNumber(record, row.offset, row.width));
            static_cast<QLineEdit *>(row.control)->setText(text);
            m_loaded[i] = text;
            break;
        }
        case FieldRow::Text: {
            const QString text = readText(record, row.offset, row.width, row.text);
            static_cast<QLineEdit *>(row.control)->setText(text);
            m_loaded[i] = text;
            break;
        }
        }
    }
}

// From here on store() treats these rows as untouched and copies their bytes from its asRead
// argument, so the caller must pass the record just written, not the older one.
void FieldForm::markStored()
{
    m_loaded.assign(m_rows.size(), QString());
    for (size_t i = 0; i < m_rows.size(); ++i) {
        if (m_rows[i].coding == FieldRow::Decimal || m_rows[i].coding == FieldRow::Text)
            m_loaded[i] = currentText(m_rows[i]);
    }
}

QWidget *FieldForm::refusal() const
{
    for (const FieldRow &row : m_rows) {
        // Untouched rows are skipped, so a value the device itself delivered out of range does not
        // block a save.
        if ((row.coding != FieldRow::Decimal && row.coding != FieldRow::Text) || unchanged(row))
            continue;
        const QString text = currentText(row);
        QString reason;
        if (row.coding == FieldRow::Text) {
            reason = textRefusal(text, row.width, row.text);
        } else {
            bool ok = false;
            const qint64 value = text.toLongLong(&ok);
            // An empty edit or a lone sign is not refused here, because store() writes it as 0.
            if (ok && (value < row.min || value > row.max))
                reason = languageText(94000).arg(row.min).arg(row.max);
        }
        if (!reason.isEmpty()) {
            row.control->setToolTip(reason);
            return row.control;
        }
        // Removes the reason left by an earlier refusal once the value fits.
        row.control->setToolTip(QString());
    }
    return nullptr;
}

void FieldForm::store(QByteArray *record, const QByteArray &asRead) const
{
    for (const FieldRow &row : m_rows) {
        if (!fits(*record, row.offset, row.width))
            continue;
        // Copying keeps what the control cannot show, such as bytes after a text's NUL. It also
        // restores the field when an edit was already stored and the user then typed the loaded
        // text again.
        if ((row.coding == FieldRow::Decimal || row.coding == FieldRow::Text) && unchanged(row) &&
            fits(asRead, row.offset, row.width)) {
            std::memcpy(record->data() + row.offset, asRead.constData() + row.offset,
                        size_t(row.width));
            continue;
        }
        switch (row.coding) {
        case FieldRow::ListIndex: {
            // An index of -1 means nothing is selected, so the record keeps its number.
            const int index = static_cast<QComboBox *>(row.control)->currentIndex();
            if (index >= 0)
                writeNumber(record, row.offset, row.width, index);
            break;
        }
        case FieldRow::Flag:
            writeNumber(record, row.offset, row.width,
                        static_cast<QAbstractButton *>(row.control)->isChecked() ? 1 : 0);
            break;
        case FieldRow::Decimal:
            // Not a number (empty, a lone sign): 0.
            writeNumber(record, row.offset, row.width, currentText(row).toLongLong());
            break;
        case FieldRow::Text: {
            const QByteArray bytes = encode(currentText(row), row.text);
            char *field = record->data() + row.offset;
            // Zeroing first clears the rest of a longer old text and supplies the NUL: "abc" in a
            // field of 8 gives three letters and five zeros.
            std::memset(field, 0, size_t(row.width));
            std::memcpy(field, bytes.constData(), size_t(qMin<qsizetype>(bytes.size(), row.width - 1)));
            break;
        }
        }
    }
}

} // namespace RemoteConfig
