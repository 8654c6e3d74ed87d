#pragma once

#include "paramwidgets.h"

#include <QSlider>

// The page slider: a value change is the user's edit only while the
// pointer is over the slider, so values a page sets while loading (with
// the pointer elsewhere) never mark it modified. Each change under the
// pointer (a drag step, a key) is one edit.
class Slider : public QSlider, public Status
{
    Q_OBJECT
public:
    explicit Slider(Qt::Orientation orientation, QWidget *parent = nullptr);

    bool hovered() const { return m_hovered; }

public slots:
    void OnValueChanged(int value);

protected:
    bool event(QEvent *event) override;

private:
    bool m_hovered = false;
};
