/*
 * Lays out a one-row search field: a line edit that takes the spare width, and an icon button next
 * to it. A click on the button reaches searchBtnClicked, which reads the edit and emits
 * searchRequest for whoever is connected; the widget does no searching itself.
 */
#include "widget_searchbox.h"

#include "uifont.h"

#include "core/iconpath.h"
#include "core/languagetable.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>

Widget_SearchBox::Widget_SearchBox(QWidget *parent) : QFrame(parent)
{
    setObjectName(QStringLiteral("Widget_SearchBox"));
    resize(205, 32);
    setMinimumSize(0, 0);
    setMaximumHeight(32);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Maximum);
    setFont(uiFont(13));

    auto *horizontalLayout = new QHBoxLayout(this);
    horizontalLayout->setSpacing(0);
    // With no margins and no spacing the edit and the button touch and fill the frame.
    horizontalLayout->setContentsMargins(0, 0, 0, 0);

    m_searchEdt = new QLineEdit(this);
    m_searchEdt->setObjectName(QStringLiteral("searchEdt"));
    QSizePolicy editPolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    editPolicy.setHorizontalStretch(1);
    editPolicy.setVerticalStretch(1);
    m_searchEdt->setSizePolicy(editPolicy);
    m_searchEdt->setMinimumHeight(25);
    m_searchEdt->setAutoFillBackground(false);
    horizontalLayout->addWidget(m_searchEdt);

    m_searchBtn = new QPushButton(this);
    m_searchBtn->setObjectName(QStringLiteral("searchBtn"));
    m_searchBtn->setSizePolicy(QSizePolicy::Minimum, QSizePolicy::Expanding);
    m_searchBtn->setBaseSize(20, 0);
    m_searchBtn->setAutoFillBackground(false);
    m_searchBtn->setIcon(QIcon(iconPath(QStringLiteral("serch"))));
    m_searchBtn->setIconSize(QSize(14, 14));
    horizontalLayout->addWidget(m_searchBtn);
    // Item 0 is the edit, so extra width goes to it and not to the button.
    horizontalLayout->setStretch(0, 1);

    m_searchEdt->setText(languageText(1174));
    connect(m_searchBtn, &QPushButton::clicked, this, &Widget_SearchBox::searchBtnClicked);
}

void Widget_SearchBox::searchBtnClicked()
{
    // The text goes out untrimmed, so a single space is not empty and still sends a request.
    const QString text = m_searchEdt->text();
    if (!text.isEmpty())
        emit searchRequest(text);
}
