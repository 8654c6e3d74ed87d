/*
 * Moves one fixed-size record between the device and a field form. getParam() reads it through
 * query() and hands it to adoptRecord(), which keeps the bytes and fills the form; setParam() lays
 * the form's fields over a copy of those bytes and writes the result. The loaded flag ties the two
 * together: a failed read clears it, and saving is refused until a record is adopted again. A
 * derived page steps in through the virtual hooks, which run at fixed points of this path.
 */
#include "recordpage.h"

#include "paramexchange.h"

#include "core/languagetable.h"
#include "widgets/dialog_base.h"
#include "widgets/widget_confirmbox.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>
#include <QtEndian>

RecordPage::RecordPage(const Exchange &exchange, QWidget *parent)
    : ParamDlg(parent), m_exchange(exchange), m_record(exchange.size, '\0')
{
    setObjectName(QStringLiteral("pageWidget"));
}

QWidget *RecordPage::addRow(QVBoxLayout *layout, const QString &label, QWidget *control,
                            int labelWidth, int indent, int gap)
{
    auto *row = new QWidget(this);
    auto *h = new QHBoxLayout(row);
    h->setContentsMargins(0, 0, 0, 0);
    h->setSpacing(0);
    auto *text = new QLabel(label, row);
    text->setFixedSize(labelWidth, 23);
    // The row becomes the control's parent, so hiding or deleting the row takes the control with
    // it.
    control->setParent(row);
    h->addSpacing(indent);
    h->addWidget(text);
    h->addSpacing(gap);
    h->addWidget(control);
    h->addStretch();
    layout->addWidget(row);
    return row;
}

bool RecordPage::tell(const QString &message)
{
    Dialog_Base box(new Widget_ConfirmBox(message), languageText(1631), this);
    return box.exec() == RESULT_YES;
}

int RecordPage::query(QByteArray *out)
{
    // A request is all zeros but for its own size in the first four bytes, low byte first, so a
    // record must have at least four: a size of 300 starts 2C 01 00 00.
    QByteArray empty(m_exchange.size, '\0');
    qToLittleEndian(qint32(m_exchange.size), empty.data());
    // The condition block of a record sent as its own condition is a copy,
    // so that the reply lands in a buffer of its own.
    const QByteArray own = empty;
    const bool head = m_exchange.carrier == Exchange::Head;
    RemoteConfig::ParamRead read;
    read.paramId = m_exchange.paramId;
    read.headSize = head ? m_exchange.size : 0;
    read.elementSize = head ? 0 : m_exchange.size;
    read.condition =
        m_exchange.condition == Exchange::AllChannels ? RemoteConfig::ParamRead::AllChannels
        : m_exchange.condition == Exchange::OwnRecord ? RemoteConfig::ParamRead::Block
                                                      : RemoteConfig::ParamRead::NoCondition;
    // Only a pointer is passed, so the copy has to live until the read below has returned.
    read.block = own.constData();
    RemoteConfig::ParamData data;
    int result;
    if (m_exchange.form == Exchange::Callback) {
        data.head = empty;
        result = RemoteConfig::readParam(session(), read, &data);
        // Each element delivered overwrites the record: the last one stays.
        *out = head                           ? data.head
               : data.count(read.elementSize) ? data.elements.right(read.elementSize)
                                              : empty;
    } else {
        (head ? data.head : data.elements) = empty;
        // This form fills a buffer prepared beforehand, which is why the sized record was placed
        // in the head or the elements first.
        result = RemoteConfig::readParamInto(session(), read, &data);
        *out = head ? data.head : data.elements;
    }
    return result;
}

int RecordPage::getParam()
{
    QByteArray reply;
    const int result = session() ? query(&reply) : 1;
    if (result != 0) {
        // The reply is dropped and the old record stays, but with the flag off it can no longer be
        // saved.
        m_loaded = false;
        if (m_exchange.disableOnFailure)
            setEnabled(false);
        return result;
    }
    adoptRecord(reply);
    setPageReady();
    setEnabled(true);
    return 0;
}

void RecordPage::adoptRecord(const QByteArray &record)
{
    // Stored before the hook runs, so that showRecord() already sees the new bytes through
    // record().
    m_record = record;
    m_loaded = true;
    m_form.load(m_record);
    showRecord();
}

int RecordPage::setParam()
{
    if (!session() || !deviceInfo() || !m_loaded)
        return 1;
    // The form's own refusal comes before the page's, so acceptSave() can count on fields the form
    // has accepted.
    if (QWidget *refused = m_form.refusal()) {
        RemoteConfig::FieldForm::refuse(refused, refused->toolTip());
        return 1;
    }
    if (!acceptSave())
        return 1;
    // Order matters from here: the form writes over the base, the size field follows unless it is
    // kept as read, and finishRecord() comes last, so the page's bytes win over both.
    QByteArray out = writeBase();
    m_form.store(&out, m_record);
    if (!m_exchange.keepSize)
        qToLittleEndian(qint32(m_exchange.size), out.data());
    finishRecord(&out);
    const int result = m_exchange.carrier == Exchange::Head
                           ? RemoteConfig::writeParam(session(), m_exchange.paramId, out)
                           : RemoteConfig::writeParam(session(), m_exchange.paramId, {}, out, 1);
    // Only a successful write becomes the new record. After a failure the old bytes stay, and
    // another save starts from them again.
    if (result == 0) {
        m_record = out;
        m_form.markStored();
    }
    return result;
}
