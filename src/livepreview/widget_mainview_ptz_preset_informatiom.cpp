/*
 * Asks a yes-or-no question with one centred text above a strip of two buttons. It keeps no state:
 * each button leads to a slot that emits doneRequest with the accepted or cancelled result, and
 * acting on the answer is left to the receiver.
 */
#include "livepreview/widget_mainview_ptz_preset_informatiom.h"

#include "core/languagetable.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

widget_mainview_ptz_preset_informatiom::widget_mainview_ptz_preset_informatiom(QWidget *parent)
    : Widget_DialogBase(parent)
{
    setFixedSize(291, 100);
    auto *column = new QVBoxLayout(this);
    // The stretch takes the spare height above the label, which keeps the text and the button
    // strip at the bottom of the fixed-size form.
    column->addStretch(1);
    auto *label = new QLabel(languageText(1404), this);
    label->setObjectName(QStringLiteral("preinflabel"));
    label->setAlignment(Qt::AlignCenter);
    label->setMinimumSize(131, 31);
    column->addWidget(label);
    auto *frame = new QFrame(this);
    frame->setObjectName(QStringLiteral("preinfoframe"));
    frame->setFrameShape(QFrame::StyledPanel);
    frame->setFrameShadow(QFrame::Raised);
    frame->setMinimumHeight(40);
    auto *row = new QHBoxLayout(frame);
    auto *yes = new QPushButton(languageText(1498), frame);
    yes->setObjectName(QStringLiteral("m_btnYes"));
    auto *no = new QPushButton(languageText(1496), frame);
    no->setObjectName(QStringLiteral("m_btnCancel"));
    // This stretch and its twin after the loop share the spare width equally, which centres the
    // button pair.
    row->addStretch(1);
    for (QPushButton *b : {yes, no}) {
        b->setMinimumSize(100, 20);
        // Equal minimum and maximum heights pin the buttons at 20 pixels, so the layout can only
        // widen them.
        b->setMaximumHeight(20);
        row->addWidget(b);
    }
    row->addStretch(1);
    column->addWidget(frame);
    connect(yes, &QPushButton::clicked, this, &widget_mainview_ptz_preset_informatiom::additems);
    connect(no, &QPushButton::clicked, this, &widget_mainview_ptz_preset_informatiom::cancel);
}

void widget_mainview_ptz_preset_informatiom::additems()
{
    emit doneRequest(RESULT_ACCEPTED, nullptr);
}

void widget_mainview_ptz_preset_informatiom::cancel()
{
    emit doneRequest(RESULT_CANCEL, nullptr);
}
