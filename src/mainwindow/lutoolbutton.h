#pragma once

#include <QWidget>

class QLabel;
class ToolButton;

// One control panel tile: a large icon button above a word-wrapped caption.
class LUToolButton : public QWidget
{
    Q_OBJECT
public:
    explicit LUToolButton(QWidget *parent = nullptr);

    // The caption goes to both the icon button (the panel matches hovered
    // buttons by it) and the label below the icon.
    void setCaption(const QString &caption);
    void setIcon(const QIcon &icon);
    void setIconSize(const QSize &size);
    void setCaptionWidth(int width);

    ToolButton *iconButton() const { return m_button; }
    QLabel *captionLabel() const { return m_caption; }

signals:
    void clicked();
    void mouseEnter(ToolButton *const button);

private:
    void fitCaptionHeight();

    ToolButton *m_button = nullptr;
    QLabel *m_caption = nullptr;
};
