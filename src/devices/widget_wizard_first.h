#pragma once

#include <QFrame>

class QLabel;
class QVBoxLayout;

// The wizard's welcome page.
class Widget_Wizard_First : public QFrame
{
    Q_OBJECT
public:
    explicit Widget_Wizard_First(QWidget *parent = nullptr);

    QLabel *welcomeLabel() const { return label; }
    QLabel *explanationLabel() const { return label_2; }

    // The executable's name without its folder and without ".exe"
    // (removed wherever it stands, exact case only).
    static QString baseNameOf(const QString &applicationFilePath);

private:
    QWidget *layoutWidget = nullptr;
    QVBoxLayout *verticalLayout = nullptr;
    QLabel *label = nullptr;
    QLabel *label_2 = nullptr;
};
