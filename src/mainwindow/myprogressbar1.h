#pragma once

#include <QFrame>

// The CPU meter's bar: the load in red over a green ground, divided into
// ten cells by black lines.
class myProgressBar1 : public QFrame
{
    Q_OBJECT
public:
    explicit myProgressBar1(QWidget *parent = nullptr);

    void setValue(double value);
    double value() const { return m_value; }

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    double m_minimum = 0.0;
    double m_maximum = 100.0;
    double m_value = 0.0;
};
