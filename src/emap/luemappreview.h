#pragma once

#include <QList>
#include <QWidget>

class LUEmap;
class LUEmapForwordAndBackup;
class LUEmapShowWidget;
class LUFlowlayout;
class LUPicLable;
class QPushButton;

// The thumbnails of every map in a flowing grid: selects a map, asks for it
// to be opened, adds maps and carries out the page's delete and modify.
class LUEmapPreview : public QWidget
{
    Q_OBJECT
public:
    explicit LUEmapPreview(QWidget *parent = nullptr);
    ~LUEmapPreview() override;

    LUEmapForwordAndBackup *history() const { return m_history; }
    QList<LUEmapShowWidget *> thumbnails() const { return m_thumbnails; }
    LUEmapShowWidget *selected() const { return m_selected; }
    void setSelected(LUEmapShowWidget *thumbnail);
    LUEmapShowWidget *thumbnailOf(qint64 mapId) const;
    // Present exactly while the grid has no thumbnail.
    QPushButton *addButton() const { return m_addButton; }

    void openMapById(int id, bool history);
    void deleteSelectedMap();
    // Applies the edited copy to the model and the thumbnails; the picture
    // the map had before goes once its row names the new one.
    void updateMapLabel(const LUEmap *edited);
    void highlightMapsOfChannel(int channelId);

signals:
    void editEmapRequest(LUPicLable *label, bool history);
    void deleteEmapUpdateTree(QList<int> channelIds);

public slots:
    void addEmapResponse();
    void eMapPicListShow();
    void jumpTOTargetMapRes(int id);
    void backUpPreviousMap();

protected:
    void mousePressEvent(QMouseEvent *event) override;

private:
    void createAddButton(bool styled);
    LUEmapShowWidget *appendThumbnail(LUEmap *map);

    LUEmapShowWidget *m_selected = nullptr;
    LUEmapForwordAndBackup *m_history = nullptr;
    QList<LUEmapShowWidget *> m_thumbnails;
    LUFlowlayout *m_layout = nullptr;
    QPushButton *m_addButton = nullptr;
};
