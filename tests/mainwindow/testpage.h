#pragma once

#include "widgets/tabpage.h"

#include <QLabel>
#include <QStringList>
#include <QVBoxLayout>

// A tab page whose busy state the test sets; it counts its stops and
// carries a state text that must survive moves between windows.
class TestPage : public QWidget, public TabPage
{
public:
    TestPage(ViewType kind, const QString &title, QWidget *host = nullptr)
        : TabPage(host), m_kind(kind), m_title(title)
    {
        setObjectName(PageName::of(kind));
        auto *layout = new QVBoxLayout(this);
        layout->addWidget(new QLabel(title));
    }

    ~TestPage() override
    {
        if (events)
            events->append(QStringLiteral("delete ") + m_title);
    }

    ViewType viewType() const override { return m_kind; }
    bool isBusy() const override { return busy; }
    void stop() override
    {
        busy = false;
        ++stops;
        if (events)
            events->append(QStringLiteral("stop ") + m_title);
    }

    void closePopups() override { ++popupCloses; }

    QString title() const { return m_title; }

    bool busy = false;
    int stops = 0;
    int popupCloses = 0;
    QString state;
    // When set, stops and the deletion are noted here, in their order.
    QStringList *events = nullptr;

private:
    ViewType m_kind;
    QString m_title;
};
