/*
 * Offers page buttons in groups of ten, buttons that turn the group and a spin box, with
 * m_currentPage as the 1-based page. The number on a button is also its state: firstShown,
 * updateButtons and sendSelectPageIndex read it back from the text. A click on a page button and a
 * spin box change both end in a button being checked, whose toggled signal leads to the 0-based
 * pageIndexChanged. Later spin box updates made by code block its signals, so they do not come
 * back as new requests.
 */
#include "pagebuttonbox.h"

#include "core/languagetable.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>

namespace {
int digits(int n)
{
    return int(QString::number(n).size());
}
} // namespace

PageButtonBox::PageButtonBox(QWidget *parent) : QWidget(parent)
{
    m_first = new QPushButton(languageText(401), this);
    m_first->setFixedSize(50, 20);
    m_previous = new QPushButton(QStringLiteral("<"), this);
    m_previous->setFixedSize(20, 20);
    for (int i = 0; i < GroupSize; ++i) {
        auto *button = new QPushButton(QString::number(i + 1), this);
        button->setCheckable(true);
        button->setAutoExclusive(true);
        button->setFixedHeight(20);
        m_pages.append(button);
        connect(button, &QPushButton::toggled, this, &PageButtonBox::sendSelectPageIndex);
    }
    m_next = new QPushButton(QStringLiteral(">"), this);
    m_next->setFixedSize(20, 20);
    m_last = new QPushButton(languageText(402), this);
    m_last->setFixedSize(50, 20);
    m_spin = new QSpinBox(this);
    m_spin->setFixedHeight(20);
    // Lifts the value from 0 to 1 before valueChanged is connected, so nothing reacts.
    m_spin->setRange(1, 1);
    m_spin->setButtonSymbols(QAbstractSpinBox::NoButtons);
    m_label = new QLabel(this);

    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(3);
    layout->addWidget(m_first);
    layout->addWidget(m_previous);
    layout->addSpacing(5);
    for (QPushButton *button : std::as_const(m_pages))
        layout->addWidget(button);
    layout->addSpacing(5);
    layout->addWidget(m_next);
    layout->addWidget(m_last);
    layout->addSpacing(5);
    layout->addWidget(m_spin);
    layout->addWidget(m_label);

    connect(m_first, &QPushButton::clicked, this, &PageButtonBox::turnToFirst);
    connect(m_previous, &QPushButton::clicked, this, &PageButtonBox::turnToPreviousOrNext);
    connect(m_next, &QPushButton::clicked, this, &PageButtonBox::turnToPreviousOrNext);
    connect(m_last, &QPushButton::clicked, this, &PageButtonBox::turnToLast);
    connect(m_spin, &QSpinBox::valueChanged, this, &PageButtonBox::doSpinBoxValueChanged);
    updateButtons();
}

int PageButtonBox::firstShown() const
{
    return m_pages.first()->text().toInt();
}

void PageButtonBox::showGroup(int group)
{
    for (int i = 0; i < GroupSize; ++i)
        m_pages[i]->setText(QString::number(group * GroupSize + i + 1));
}

void PageButtonBox::uncheckCurrentButton()
{
    if (m_currentPage <= 0)
        return;
    // The place within a group, whichever group is shown: page 13 is at index 2.
    QPushButton *button = m_pages.at((m_currentPage - 1) % GroupSize);
    const QSignalBlocker blocker(button);
    // An exclusive button cannot be unchecked directly. If it stayed checked, going from page 3 to
    // 13 would find the same button already checked, and no toggled signal would report the new
    // page.
    button->setAutoExclusive(false);
    button->setChecked(false);
    button->setAutoExclusive(true);
}

void PageButtonBox::updateButtons()
{
    m_first->setVisible(firstShown() != 1);
    m_previous->setVisible(firstShown() != 1);
    for (QPushButton *button : std::as_const(m_pages)) {
        const int number = button->text().toInt();
        button->setVisible(number <= m_pageCount);
        // One digit gives 20 pixels, two give 25 and three give 30.
        button->setFixedWidth(5 * digits(number) + 15);
    }
    const bool more = m_pages.last()->text().toInt() < m_pageCount;
    m_next->setVisible(more);
    m_last->setVisible(more);
    m_label->setVisible(m_pageCount != 0);
    if (m_pageCount != 0)
        m_label->setText(languageText(403).arg(m_pageCount));
    m_spin->setVisible(m_pageCount >= 1);
    m_spin->setFixedWidth(5 * digits(m_spin->value()) + 25);
    // Out of range while a group without the current page is shown; then no button is checked
    // here.
    const int offset = m_currentPage - firstShown();
    // Checking reports the page through sendSelectPageIndex; the view
    // ignores a page it already shows.
    if (m_currentPage != 0 && offset >= 0 && offset < GroupSize)
        m_pages.at(offset)->setChecked(true);
}

void PageButtonBox::setPageCount(int count)
{
    m_pageCount = std::max(count, 0);
    // The first pages to arrive select page 1; a count of 0 goes back to no page.
    if (count > 0 && m_currentPage == 0)
        m_currentPage = 1;
    if (m_pageCount < m_currentPage)
        m_currentPage = m_pageCount;
    const QSignalBlocker blocker(m_spin);
    m_spin->setMaximum(std::max(m_pageCount, 1));
    m_spin->setMinimum(1);
    updateButtons();
}

void PageButtonBox::setCurrentPage(int index)
{
    // Must run first, as it finds the button through the former m_currentPage.
    uncheckCurrentButton();
    m_currentPage = std::min(index + 1, m_pageCount);
    if (m_currentPage > 0) {
        // Page 13 of 30 shows group 1, the numbers 11 to 20, and updateButtons then checks offset
        // 2.
        showGroup((m_currentPage - 1) / GroupSize);
        const QSignalBlocker blocker(m_spin);
        m_spin->setValue(m_currentPage);
    }
    updateButtons();
}

void PageButtonBox::turnToFirst()
{
    showGroup(0);
    uncheckCurrentButton();
    updateButtons();
}

void PageButtonBox::turnToLast()
{
    showGroup(m_pageCount > 0 ? (m_pageCount - 1) / GroupSize : 0);
    uncheckCurrentButton();
    updateButtons();
}

void PageButtonBox::turnToPreviousOrNext()
{
    const int first = firstShown();
    // The first number is 1, 11, 21 and so on, so the division gives the group shown: 11 / 10 = 1.
    int group = first / GroupSize;
    // Relies on sender(): any caller other than the previous button turns forward.
    if (sender() == m_previous) {
        if (first < GroupSize)
            return;
        --group;
    } else {
        if (first >= m_pageCount)
            return;
        ++group;
    }
    showGroup(group);
    uncheckCurrentButton();
    updateButtons();
}

void PageButtonBox::sendSelectPageIndex(bool checked)
{
    // The button that loses its check reports too and is ignored.
    if (!checked)
        return;
    auto *button = qobject_cast<QPushButton *>(sender());
    if (!button)
        return;
    const int number = button->text().toInt();
    // On a click m_currentPage still holds the former page here, so a directly connected slot
    // reads that from currentPage().
    emit pageIndexChanged(number - 1);
    m_currentPage = number;
    m_label->setText(languageText(403).arg(m_pageCount));
    const QSignalBlocker blocker(m_spin);
    m_spin->setValue(number);
    m_spin->setFixedWidth(5 * digits(number) + 25);
}

void PageButtonBox::doSpinBoxValueChanged(int value)
{
    setCurrentPage(value - 1);
}
