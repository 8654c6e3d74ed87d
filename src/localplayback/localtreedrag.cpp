/*
 * Packs the kind and ID of a tree node into drag data and turns dropped data back into a channel
 * node. A drop handler can ask fromTree whether the source view shows this model, then let channel
 * find the node by walking roots, devices and channels.
 */
#include "localplayback/localtreedrag.h"

#include "localplayback/lutreemodel.h"

#include "data/lugroupchannel.h"
#include "data/lugroupdevice.h"
#include "liveview/mimedata.h"

#include <QAbstractItemView>

namespace localtreedrag {

QMimeData *make(int kind, qint64 id)
{
    auto *data = new MimeData<Item>;
    data->setValue(Format, Item{kind, 0, id});
    return data;
}

bool fromTree(const QObject *source)
{
    // A null source, as Qt gives for a drag from another application, fails the cast and yields
    // false.
    const auto *view = qobject_cast<const QAbstractItemView *>(source);
    return view && view->model() == LUTreeModel::instance();
}

LUGroupChannel *channel(const QMimeData *data)
{
    const std::optional<Item> item = MimeData<Item>::value(data, Format);
    if (!item || item->kind != ChannelKind)
        return nullptr;
    LUTreeModel *model = LUTreeModel::instance();
    for (LUGroup *root : model->roots()) {
        const QModelIndex rootIndex = model->index(model->roots().indexOf(root), 0);
        for (int d = 0; d < model->rowCount(rootIndex); ++d) {
            const QModelIndex device = model->index(d, 0, rootIndex);
            for (int c = 0; c < model->rowCount(device); ++c) {
                // The cast skips children of other types; the first matching ID wins.
                auto *node = qobject_cast<LUGroupChannel *>(
                    model->itemOfIndex(model->index(c, 0, device)));
                if (node && node->ID == item->id)
                    return node;
            }
        }
    }
    return nullptr;
}

} // namespace localtreedrag
