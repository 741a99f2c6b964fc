// A layout that places its items left to right and wraps them onto new
// lines, never shrinking them (rows of recipient names). A negative spacing
// is taken from the style of the parent widget, or from the parent layout.
#pragma once

#include <QLayout>
#include <QList>
#include <QStyle>

namespace desktop_ui {

class FlowLayout : public QLayout
{
public:
    FlowLayout(QWidget* parent, int margin = -1, int horizontalSpacing = -1, int verticalSpacing = -1);
    explicit FlowLayout(int margin = -1, int horizontalSpacing = -1, int verticalSpacing = -1);
    // Deletes the items and the widgets they hold.
    ~FlowLayout() override;

    void addItem(QLayoutItem* item) override;
    int horizontalSpacing() const;
    int verticalSpacing() const;
    Qt::Orientations expandingDirections() const override;
    bool hasHeightForWidth() const override;
    int heightForWidth(int width) const override;
    int count() const override;
    QLayoutItem* itemAt(int index) const override;
    QSize minimumSize() const override;
    void setGeometry(const QRect& rect) override;
    QSize sizeHint() const override;
    QLayoutItem* takeAt(int index) override;

    // Removes and deletes every item; the items' widgets stay.
    void clear();

    // The height the items need in rect; a dry run places nothing.
    int doLayout(const QRect& rect, bool dryRun) const;

private:
    int smartSpacing(QStyle::PixelMetric metric) const;

    QList<QLayoutItem*> m_items;
    int m_horizontalSpacing;
    int m_verticalSpacing;
};

} // namespace desktop_ui
