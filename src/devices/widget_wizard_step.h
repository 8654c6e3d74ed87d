#pragma once

#include <QFrame>
#include <QList>
#include <QPixmap>

class QHBoxLayout;
class QLabel;

// The wizard's step bar: two numbered steps joined by an arrow; a reached
// step and the arrow towards it are drawn white, a pending one blue.
class Widget_Wizard_Step : public QFrame
{
    Q_OBJECT
public:
    explicit Widget_Wizard_Step(QWidget *parent = nullptr);

    QLabel *numberLabel(int step) const { return m_numbers.value(step); }
    QLabel *arrowLabel() const { return m_pArrow2; }
    // Name of the picture a label shows ("1-w", "arrow-b", ...).
    static QString pictureName(const QLabel *label);

public slots:
    void setCurrentIndex(int step);
    void setNum(int step);
    void setArrow(int step);

private:
    void showPicture(QLabel *label, const QString &picture);

    QHBoxLayout *horizontalLayout = nullptr;
    QLabel *m_pLabel2 = nullptr;
    QLabel *m_pImport = nullptr;
    QLabel *m_pArrow2 = nullptr;
    QLabel *m_pLabel4 = nullptr;
    QLabel *m_pCompleted = nullptr;
    QList<QLabel *> m_numbers;
};
