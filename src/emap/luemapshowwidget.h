#pragma once

#include <QFrame>

class LUEmap;
class LUPicLable;
class QLabel;
class QVBoxLayout;

// One thumbnail of the map grid: the picture and the name in a frame.
class LUEmapShowWidget : public QFrame
{
    Q_OBJECT
public:
    explicit LUEmapShowWidget(LUEmap *map, QWidget *parent = nullptr);

    static const QString NormalStyle;
    static const QString HighlightStyle;

    LUPicLable *picLabel() const { return m_picture; }
    QLabel *nameLabel() const { return m_name; }
    LUEmap *emap() const { return m_map; }
    void setHighlighted(bool highlighted);
    bool isHighlighted() const;

private:
    LUPicLable *m_picture = nullptr;
    QLabel *m_name = nullptr;
    QVBoxLayout *m_layout = nullptr;
    LUEmap *m_map = nullptr;
};
