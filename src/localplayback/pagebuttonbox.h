#pragma once

#include <QList>
#include <QWidget>

class QLabel;
class QPushButton;
class QSpinBox;

// The pager under the thumbnail grid: first, previous, a group of ten page
// buttons, next, last, a spin box and the page count. Turning the group
// does not change the page; only a page button or the spin box does.
class PageButtonBox : public QWidget
{
    Q_OBJECT
public:
    static constexpr int GroupSize = 10;

    explicit PageButtonBox(QWidget *parent = nullptr);

    int pageCount() const { return m_pageCount; }
    // 1-based, 0 when none.
    int currentPage() const { return m_currentPage; }
    QPushButton *firstButton() const { return m_first; }
    QPushButton *previousButton() const { return m_previous; }
    QPushButton *nextButton() const { return m_next; }
    QPushButton *lastButton() const { return m_last; }
    const QList<QPushButton *> &pageButtons() const { return m_pages; }
    QSpinBox *spinBox() const { return m_spin; }
    QLabel *countLabel() const { return m_label; }

signals:
    void pageIndexChanged(int index);

public slots:
    void setPageCount(int count);
    void setCurrentPage(int index);
    void turnToFirst();
    void turnToLast();
    void turnToPreviousOrNext();
    void sendSelectPageIndex(bool checked);
    void doSpinBoxValueChanged(int value);

private:
    int firstShown() const;
    void showGroup(int group);
    void uncheckCurrentButton();
    void updateButtons();

    QPushButton *m_first = nullptr;
    QPushButton *m_previous = nullptr;
    QList<QPushButton *> m_pages;
    QPushButton *m_next = nullptr;
    QPushButton *m_last = nullptr;
    QSpinBox *m_spin = nullptr;
    QLabel *m_label = nullptr;
    int m_pageCount = 0;
    int m_currentPage = 0;
};
