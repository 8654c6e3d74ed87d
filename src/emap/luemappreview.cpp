/*
 * Keeps a thumbnail per map and carries the user's adds, edits and deletes through to the maps
 * model, the rows and the picture files. The thumbnails only point at their maps, so a deletion
 * lets go of the thumbnail before it frees the map. Opening a map ends in editEmapRequest, whose
 * flag tells a step through the history from a new visit. The thumbnail list, the layout and the
 * selection are separate records that have to change together.
 */
#include "luemappreview.h"

#include "emapnotice.h"
#include "emapobjecttable.h"
#include "emappictures.h"
#include "emaptable.h"
#include "luemap.h"
#include "luemapforwordandbackup.h"
#include "luemapshowwidget.h"
#include "luemapsmodel.h"
#include "luflowlayout.h"
#include "lupiclable.h"
#include "widget_addemap.h"

#include "core/languagetable.h"
#include "core/settings.h"
#include "data/dataservices.h"
#include "data/lucuruserright.h"
#include "widgets/dialog_base.h"

#include <QFileInfo>
#include <QMouseEvent>
#include <QPushButton>

namespace {
constexpr int StyledEditionFlag = 48;

// Two spellings of one file count as the same picture, so an edit that merely respells the path
// doesn't delete the file in use. A missing file has an empty canonical path; without that check
// two different missing files would compare equal.
bool samePicture(const QString &a, const QString &b)
{
    return a == b || (!QFileInfo(a).canonicalFilePath().isEmpty() &&
                      QFileInfo(a).canonicalFilePath() == QFileInfo(b).canonicalFilePath());
}
} // namespace

LUEmapPreview::LUEmapPreview(QWidget *parent) : QWidget(parent)
{
    m_layout = new LUFlowlayout(-1, -1, -1);
    m_history = new LUEmapForwordAndBackup(Service::getEMapsModel(), this);
    LUEMapsModel *model = Service::getEMapsModel();
    const QList<LUEmap *> maps = model ? model->maps() : QList<LUEmap *>();
    if (maps.isEmpty())
        createAddButton(Service::getSettings()->editionFlag(StyledEditionFlag));
    for (LUEmap *map : maps) {
        LUEmapShowWidget *thumbnail = appendThumbnail(map);
        thumbnail->setToolTip(languageText(472) + map->Path);
    }
    eMapPicListShow();
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    setLayout(m_layout);
}

LUEmapPreview::~LUEmapPreview()
{
    // Deleting a child here also takes it off its parent's list, so QWidget's destructor doesn't
    // delete it again.
    delete m_history;
    m_history = nullptr;
    while (!m_thumbnails.isEmpty())
        delete m_thumbnails.takeLast();
}

// Lists and connects the thumbnail but leaves it out of the layout, which the constructor fills
// through eMapPicListShow and addEmapResponse by hand.
LUEmapShowWidget *LUEmapPreview::appendThumbnail(LUEmap *map)
{
    auto *thumbnail = new LUEmapShowWidget(map, this);
    m_thumbnails.append(thumbnail);
    connect(thumbnail->picLabel(), &LUPicLable::editPiclableRequest, this,
            &LUEmapPreview::editEmapRequest);
    thumbnail->setHighlighted(false);
    return thumbnail;
}

void LUEmapPreview::createAddButton(bool styled)
{
    delete m_addButton;
    m_addButton = new QPushButton(languageText(468), this);
    m_addButton->setObjectName(QStringLiteral("pushbutton"));
    m_addButton->adjustSize();
    m_addButton->move(9, 9);
    if (styled)
        m_addButton->setStyleSheet(QStringLiteral("color:rgb(1,193,172)"));
    connect(m_addButton, &QPushButton::clicked, this, &LUEmapPreview::addEmapResponse);
    m_addButton->show();
}

// One pass lights the given thumbnail and dims the rest, so null, or a thumbnail that is not in
// the list, clears the selection.
void LUEmapPreview::setSelected(LUEmapShowWidget *thumbnail)
{
    for (LUEmapShowWidget *other : std::as_const(m_thumbnails))
        other->setHighlighted(other == thumbnail);
    m_selected = m_thumbnails.contains(thumbnail) ? thumbnail : nullptr;
}

LUEmapShowWidget *LUEmapPreview::thumbnailOf(qint64 mapId) const
{
    for (LUEmapShowWidget *thumbnail : m_thumbnails)
        if (thumbnail->emap() && thumbnail->emap()->ID == mapId)
            return thumbnail;
    return nullptr;
}

void LUEmapPreview::mousePressEvent(QMouseEvent *event)
{
    // childAt gives the innermost widget, such as the picture inside a thumbnail, so the walk
    // climbs the parents until it meets the thumbnail. A press on empty ground leaves hit null and
    // deselects.
    QWidget *at = childAt(event->position().toPoint());
    LUEmapShowWidget *hit = nullptr;
    for (; at && at != this; at = at->parentWidget())
        if ((hit = qobject_cast<LUEmapShowWidget *>(at)))
            break;
    setSelected(hit);
    QWidget::mousePressEvent(event);
}

void LUEmapPreview::eMapPicListShow()
{
    for (LUEmapShowWidget *thumbnail : std::as_const(m_thumbnails)) {
        // The indexOf check keeps repeated calls, such as the one after a cancelled add dialog,
        // from putting a thumbnail into the layout twice.
        if (m_layout->indexOf(thumbnail) < 0)
            m_layout->addWidget(thumbnail);
        thumbnail->picLabel()->loadPicture(200, 200);
        thumbnail->setFixedSize(200, 236);
    }
}

void LUEmapPreview::openMapById(int id, bool history)
{
    LUEmapShowWidget *thumbnail = thumbnailOf(qint64(id));
    if (!thumbnail)
        return;
    thumbnail->emap()->inUse = true;
    emit editEmapRequest(thumbnail->picLabel(), history);
}

void LUEmapPreview::jumpTOTargetMapRes(int id)
{
    openMapById(id, false);
}

void LUEmapPreview::backUpPreviousMap()
{
    openMapById(m_history->goBack(), true);
}

void LUEmapPreview::addEmapResponse()
{
    const LUCurUserRight *rights = Service::getCurUserRight();
    if (!rights || !rights->hasEmapRight())
        return;
    auto *content = new Widget_AddEmap(this);
    Dialog_Base dialog(content, languageText(468));
    if (dialog.exec() != RESULT_ACCEPTED) {
        eMapPicListShow();
        return;
    }
    const QList<LUEmap *> maps = content->takeNewMaps();
    LUEMapsModel *model = Service::getEMapsModel();
    // Maps are taken one by one up to the first refusal: of three with the second refused, the
    // first stays in the grid and the second and third are freed.
    for (int i = 0; i < maps.size(); ++i) {
        LUEmap *map = maps.at(i);
        if (!model || !model->addMap(map)) {
            // Nobody else holds these maps: they go with their refusal.
            qDeleteAll(maps.mid(i));
            break;
        }
        LUEmapShowWidget *thumbnail = appendThumbnail(map);
        thumbnail->setToolTip(languageText(472) + map->Path);
        thumbnail->setFixedSize(200, 236);
        thumbnail->show();
        // The grid's own add button lives only while the grid is empty.
        if (m_addButton) {
            // This slot may be running inside the button's own clicked signal, so the button is
            // hidden at once but freed only after control is back in the event loop.
            m_addButton->hide();
            m_addButton->deleteLater();
            m_addButton = nullptr;
        }
        m_layout->addWidget(thumbnail);
        setSelected(thumbnail);
        update();
        map->inUse = true;
        // The page records the visit of the new map it opens; a further
        // visit of the grid here made the new map the first step back, so
        // the back arrow seemed to do nothing.
        emit editEmapRequest(thumbnail->picLabel(), false);
    }
}

void LUEmapPreview::deleteSelectedMap()
{
    if (!m_selected)
        return;
    LUEmap *map = m_selected->emap();
    // The row goes first: if that fails, the model, the picture file and the thumbnail are still
    // untouched and the grid stays as it was.
    if (!map || !EmapTable().deleteMap(map)) {
        emapNotice(470);
        return;
    }
    if (LUEMapsModel *model = Service::getEMapsModel()) {
        // removeMap hands the map over to this method, which still needs its ID and path below and
        // frees it last.
        model->removeMap(map);
        const QList<int> released = model->releaseMap(int(map->ID));
        if (!released.isEmpty()) {
            LUEMapsModel::clearOnMapFlags(released);
            emit deleteEmapUpdateTree(released);
        }
    }
    // A picture outside the folder is not the client's to delete.
    if (EmapPictures::isInsideFolder(map->Path) && !EmapPictures::removePicture(map->Path))
        emapNotice(467);
    LUEmapShowWidget *thumbnail = m_selected;
    m_selected = nullptr;
    m_thumbnails.removeOne(thumbnail);
    m_layout->removeWidget(thumbnail);
    delete thumbnail;
    delete map;
    if (m_thumbnails.isEmpty())
        createAddButton(false);
    emapNotice(469);
}

void LUEmapPreview::updateMapLabel(const LUEmap *edited)
{
    if (!edited)
        return;
    LUEMapsModel *model = Service::getEMapsModel();
    LUEmap *map = model ? model->mapById(edited->ID) : nullptr;
    // Taken as a copy before updateMap, which overwrites the path in the model's map; afterwards
    // the old file could no longer be named.
    const QString oldPath = map ? map->Path : QString();
    const bool newPicture = map && !samePicture(oldPath, edited->Path);
    if (model && model->updateMap(edited)) {
        if (newPicture)
            EmapPictures::removePicture(oldPath);
    } else if (newPicture) {
        // The row still names the old picture; the copy is nobody's.
        EmapPictures::removePicture(edited->Path);
    }
    for (LUEmapShowWidget *thumbnail : std::as_const(m_thumbnails)) {
        if (!thumbnail->emap() || thumbnail->emap()->ID != edited->ID)
            continue;
        thumbnail->picLabel()->loadPicture(200, 200);
        thumbnail->setFixedSize(200, 236);
        thumbnail->nameLabel()->setText(thumbnail->emap()->Name);
        thumbnail->setToolTip(languageText(472) + thumbnail->emap()->Path);
    }
}

// Lights the matching thumbnails without touching m_selected, so a later delete still acts on the
// map selected before.
void LUEmapPreview::highlightMapsOfChannel(int channelId)
{
    const QList<int> mapIds = EmapObjectTable().mapIdsOfChannel(channelId);
    for (LUEmapShowWidget *thumbnail : std::as_const(m_thumbnails))
        thumbnail->setHighlighted(thumbnail->emap() && mapIds.contains(int(thumbnail->emap()->ID)));
}
