#pragma once

#include <QTreeView>

class QMimeData;
class widget_Emap;

// The group tree of the map page; a channel dragged from it is placed on the
// shown map. A drag starts only for a channel the map does not show yet.
class LUEmapTreeView : public QTreeView
{
    Q_OBJECT
public:
    explicit LUEmapTreeView(QWidget *parent = nullptr);

    static const QString MimeType;
    // The payload of a dragged channel: its 64-bit ID.
    static QMimeData *channelMimeData(qint64 channelId);
    // The channel ID of a payload; false when it holds none.
    static bool channelIdOf(const QMimeData *data, qint64 *channelId);

    void setPage(widget_Emap *page) { m_page = page; }

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;

private:
    widget_Emap *m_page = nullptr;
    int m_pressX = 0;
    int m_pressY = 0;
};
