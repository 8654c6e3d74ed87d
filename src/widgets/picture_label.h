#pragma once

#include <QLabel>

// The picture of a toast; a press on it asks to open the file.
class Picture_label : public QLabel
{
    Q_OBJECT
public:
    explicit Picture_label(QWidget *parent = nullptr);

signals:
    void openFileReq();

protected:
    void mousePressEvent(QMouseEvent *event) override;
};
