#pragma once

#include <QLayout>
#include <QList>
#include <QStyle>

// Places its items side by side, left to right, and wraps to a new line
// when the next one would pass the right edge; its height follows its width.
// Spacings of -1 come from the style.
class LUFlowlayout : public QLayout
{
public:
    LUFlowlayout(QWidget *parent, int margin = -1, int hSpacing = -1, int vSpacing = -1);
    explicit LUFlowlayout(int margin = -1, int hSpacing = -1, int vSpacing = -1);
    ~LUFlowlayout() override;

    void addItem(QLayoutItem *item) override;
    int horizontalSpacing() const;
    int verticalSpacing() const;
    Qt::Orientations expandingDirections() const override;
    bool hasHeightForWidth() const override;
    int heightForWidth(int width) const override;
    int count() const override;
    QLayoutItem *itemAt(int index) const override;
    QSize minimumSize() const override;
    void setGeometry(const QRect &rect) override;
    QSize sizeHint() const override;
    QLayoutItem *takeAt(int index) override;

private:
    int doLayout(const QRect &rect, bool testOnly) const;
    int smartSpacing(QStyle::PixelMetric pm) const;

    QList<QLayoutItem *> m_items;
    int m_hSpace;
    int m_vSpace;
};
