/*
 * Builds the numbered channel boxes for a group box and packs their ticks into the 48-byte command
 * block.
 */
#include "cameraboxes.h"

#include "remoteconfig/framework/paramwidgets.h"

#include "core/languagetable.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QtEndian>

QList<CheckBox *> addCameraBoxes(QGroupBox *group, int count)
{
    auto *grid = new QGridLayout(group);
    grid->setSpacing(2);
    QList<CheckBox *> boxes;
    for (int i = 0; i < count; ++i) {
        auto *box = new CheckBox(group);
        box->setText(languageText(1487) + QString::number(i + 1));
        box->setEnabled(false);
        grid->addWidget(box, i / 9, i % 9);
        boxes.append(box);
    }
    return boxes;
}

QByteArray cameraMaskBlock(const QList<CheckBox *> &boxes, int count)
{
    quint32 mask = 0;
    for (int i = 0; i < count; ++i) {
        // Ticks on boxes 0 and 2 give mask 5, written little-endian from byte 4. The count must
        // stay within both the list and the mask's 32 bits.
        if (boxes[i]->isChecked())
            mask |= 1u << i;
    }
    QByteArray block(48, '\0');
    qToLittleEndian<quint32>(mask, block.data() + 4);
    return block;
}
