/*
 * Keeps plain event texts with the time each was added, oldest first, and mirrors them as rows of
 * a two-column table.
 */
#include "model_events.h"

#include "core/languagetable.h"

#include <QStandardItemModel>

namespace {

QList<QStandardItem *> eventRow(const Model_Events::Event &event)
{
    return {new QStandardItem(event.time.toString(QStringLiteral("yyyy-MM-dd hh:mm:ss"))),
            new QStandardItem(event.text)};
}

} // namespace

// The table has no header of its own until the first rebuild.
Model_Events::Model_Events(QObject *parent) : QObject(parent), m_table(new QStandardItemModel(this))
{
}

void Model_Events::addEvent(const QString &text)
{
    m_events.append({QDateTime::currentDateTime(), text});
    m_table->insertRow(0, eventRow(m_events.constLast()));
}

void Model_Events::rebuildTable()
{
    // clear() drops the header items along with the rows, so both are put back below.
    m_table->clear();
    int column = 0;
    for (int id : {345, 346}) {
        auto *header = new QStandardItem(languageText(id));
        header->setTextAlignment(Qt::AlignLeft);
        m_table->setHorizontalHeaderItem(column++, header);
    }
    // With events A and then B, B goes in at row 0 and pushes A down to row 1.
    for (const Event &event : std::as_const(m_events))
        m_table->insertRow(0, eventRow(event));
}
