#include "recordpage.h"

#include "core/languagetable.h"
#include "device/devicefacade.h"
#include "widgets/dialog_base.h"
#include "widgets/widget_confirmbox.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>
#include <QtEndian>

#include <cstring>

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

void RecordPage::copyHead(const void *record, void *page)
{
    auto *self = static_cast<RecordPage *>(page);
    if (record && self)
        std::memcpy(self->m_reply.data(), record, size_t(self->m_reply.size()));
}

void RecordPage::copyElement(const void *record, void *page)
{
    // Each element delivered overwrites the record: the last one stays.
    copyHead(record, page);
}

int RecordPage::query(QByteArray *out)
{
    m_reply = QByteArray(m_exchange.size, '\0');
    qToLittleEndian(qint32(m_exchange.size), m_reply.data());
    ChannelMaskHeader mask;
    mask.size = sizeof mask;
    std::memset(mask.mask, 0xff, sizeof mask.mask);
    // The condition block of a record sent as its own condition is a copy,
    // so that the reply lands in a buffer of its own.
    const QByteArray own = m_reply;
    const void *condition = nullptr;
    if (m_exchange.condition == Exchange::AllChannels)
        condition = &mask;
    else if (m_exchange.condition == Exchange::OwnRecord)
        condition = own.constData();
    const bool head = m_exchange.carrier == Exchange::Head;
    int result;
    if (m_exchange.form == Exchange::Callback) {
        ParamQueryRequest request;
        std::memset(&request, 0, sizeof request);
        request.param_id = m_exchange.paramId;
        request.condition = condition;
        request.head_size = head ? m_exchange.size : 0;
        request.head_callback = head ? &RecordPage::copyHead : nullptr;
        request.element_size = head ? 0 : m_exchange.size;
        request.element_callback = head ? nullptr : &RecordPage::copyElement;
        request.user = this;
        result = DevQueryParam(session(), &request);
    } else {
        ParamQueryExRequest request;
        std::memset(&request, 0, sizeof request);
        request.param_id = m_exchange.paramId;
        request.condition = condition;
        request.head = head ? m_reply.data() : nullptr;
        request.head_size = head ? m_exchange.size : 0;
        request.elements = head ? nullptr : m_reply.data();
        request.element_size = head ? 0 : m_exchange.size;
        request.element_count = head ? 0 : 1;
        result = DevQueryParamEx(session(), &request);
    }
    *out = m_reply;
    return result;
}

int RecordPage::getParam()
{
    QByteArray reply;
    const int result = session() ? query(&reply) : 1;
    if (result != 0) {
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
    m_record = record;
    m_loaded = true;
    m_form.load(m_record);
    showRecord();
}

int RecordPage::setParam()
{
    if (!session() || !deviceInfo() || !m_loaded)
        return 1;
    if (QWidget *refused = m_form.refusal()) {
        RemoteConfig::FieldForm::refuse(refused, refused->toolTip());
        return 1;
    }
    if (!acceptSave())
        return 1;
    QByteArray out = writeBase();
    m_form.store(&out, m_record);
    if (!m_exchange.keepSize)
        qToLittleEndian(qint32(m_exchange.size), out.data());
    finishRecord(&out);
    ParamSetRequest request;
    std::memset(&request, 0, sizeof request);
    request.paramId = m_exchange.paramId;
    if (m_exchange.carrier == Exchange::Head) {
        request.head = out.constData();
    } else {
        request.elements = out.constData();
        request.elementCount = 1;
    }
    const int result = DevSetParam(session(), &request);
    if (result == 0) {
        m_record = out;
        m_form.markStored();
    }
    return result;
}
