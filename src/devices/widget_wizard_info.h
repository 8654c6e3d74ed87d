/*
 * Declares a frame that shows one wizard step at a time, taking its picture, title and text from
 * parallel lists by step index.
 */
#pragma once

#include <QFrame>
#include <QList>
#include <QPixmap>
#include <QStringList>

class QHBoxLayout;
class QLabel;
class QVBoxLayout;

// Icon, title and explanation of the wizard's current step (0 import,
// 1 completion).
class Widget_Wizard_Info : public QFrame
{
    Q_OBJECT
public:
    // Upper bound for setCurrentIndex; raising it means adding an entry to each of the three
    // lists.
    static constexpr int StepCount = 2;

    explicit Widget_Wizard_Info(QWidget *parent = nullptr);

    QLabel *iconLabel() const { return m_pIcon; }
    QLabel *titleLabel() const { return m_pTitle; }
    QLabel *infoLabel() const { return m_pInfo; }
    // Name of the icon shown.
    QString iconName() const { return m_iconName; }

public slots:
    // An index outside 0 to StepCount - 1 changes nothing.
    void setCurrentIndex(int step);

private:
    QHBoxLayout *horizontalLayout = nullptr;
    QVBoxLayout *verticalLayout = nullptr;
    QLabel *m_pIcon = nullptr;
    QLabel *m_pTitle = nullptr;
    QLabel *m_pInfo = nullptr;
    QStringList m_icons;
    QStringList m_titles;
    QStringList m_infos;
    QString m_iconName;
};
