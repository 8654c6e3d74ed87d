#pragma once

#include <QFrame>

class QLineEdit;
class QPushButton;

// Search field with a button; a click on the button asks for a search with
// the field's text, unless it is empty.
class Widget_SearchBox : public QFrame
{
    Q_OBJECT
public:
    explicit Widget_SearchBox(QWidget *parent = nullptr);

    QLineEdit *searchEdit() const { return m_searchEdt; }
    QPushButton *searchButton() const { return m_searchBtn; }

signals:
    void searchRequest(const QString &text);

public slots:
    void searchBtnClicked();

private:
    QLineEdit *m_searchEdt = nullptr;
    QPushButton *m_searchBtn = nullptr;
};
