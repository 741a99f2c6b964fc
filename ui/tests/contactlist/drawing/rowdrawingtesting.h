// What the row-drawing tests share: the fonts they draw with, rows made from
// role values, one row rendered by a painter into an offscreen image, the
// pictures of the shipped resource trees, and comparisons of an image region
// with the picture the row should show there.
#pragma once

#include "ui/contactlist/contactlistitembase.h"

#include "testsupport.h"
#include "uitestsupport.h"

#include <QApplication>
#include <QDir>
#include <QMap>
#include <QPainter>
#include <QPixmap>
#include <QStandardItemModel>
#include <QStyleOptionViewItem>

#include <functional>

#include <gtest/gtest.h>

namespace row_drawing {

// The row width the painters get, and how far down the row is drawn: a
// painter that ignores the row's top draws in the wrong place.
constexpr int WIDTH = 300;
constexpr int TOP = 8;

using Roles = QMap<int, QVariant>;

inline QFont applicationFont()
{
    static const QString family = ui_test::loadedFamily(QStringLiteral("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"));
    QFont font(family);
    font.setPointSize(11);
    return font;
}

// Fixture base: the painters take the application font when they are made,
// so it is set before every case.
class RowDrawingTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        VELMORA_REQUIRE_PEER(!applicationFont().family().isEmpty(), "the DejaVu fonts (fonts-dejavu-core)");
        VELMORA_REQUIRE_PEER(!QPixmap(QStringLiteral(":/communities/bot-icon-10.png")).isNull(),
                             "the shipped resource trees");
        m_previousFont = QApplication::font();
        QApplication::setFont(applicationFont());
    }
    void TearDown() override { QApplication::setFont(m_previousFont); }

private:
    QFont m_previousFont;
};

// A row with the given roles as child `row` of a top-level row (rows before
// it are left empty), or as top-level row `row` with `children` empty rows.
class Rows
{
public:
    QModelIndex child(const Roles& roles, int row)
    {
        auto* parent = new QStandardItem;
        m_model.appendRow(parent);
        for (int i = 0; i < row; ++i)
            parent->appendRow(new QStandardItem);
        auto* item = new QStandardItem;
        for (auto it = roles.cbegin(); it != roles.cend(); ++it)
            item->setData(it.value(), it.key());
        parent->appendRow(item);
        return item->index();
    }
    QModelIndex topLevel(const Roles& roles, int row, int children)
    {
        while (m_model.rowCount() < row)
            m_model.appendRow(new QStandardItem);
        auto* item = new QStandardItem;
        for (auto it = roles.cbegin(); it != roles.cend(); ++it)
            item->setData(it.value(), it.key());
        for (int i = 0; i < children; ++i)
            item->appendRow(new QStandardItem);
        m_model.appendRow(item);
        return item->index();
    }
    QStandardItemModel& model() { return m_model; }

private:
    QStandardItemModel m_model;
};

using PaintCall = std::function<void(QPainter*, const QStyleOptionViewItem&)>;

// The row drawn at (0, TOP), WIDTH wide and `height` high, into an image
// first filled with magenta (so that an undrawn part of the row shows).
inline QImage render(const PaintCall& paint, int height, QStyle::State state)
{
    QImage image(WIDTH + 15, TOP + height, QImage::Format_ARGB32_Premultiplied);
    image.fill(QColor(255, 0, 255));
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setRenderHint(QPainter::SmoothPixmapTransform, true);
    QStyleOptionViewItem option;
    option.rect = QRect(0, TOP, WIDTH, height);
    option.state = QStyle::State_Enabled | state;
    paint(&painter, option);
    painter.end();
    return image.convertToFormat(QImage::Format_ARGB32);
}

// A copy of the image whose rows carry, all along, the colour of the given
// column: the background of a row whose fill changes from top to bottom only.
inline QImage backgroundFrom(const QImage& image, int column)
{
    QImage background(image.size(), QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            background.setPixel(x, y, image.pixel(column, y));
    return background;
}

// A painter on an expected picture, set up as the row painters are.
inline void prepare(QPainter& painter)
{
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setRenderHint(QPainter::SmoothPixmapTransform, true);
}

// Empty when the region of both images is alike, else where it differs.
inline QString differenceIn(const QImage& actual, const QImage& expected, const QRect& region)
{
    const QImage a = actual.convertToFormat(QImage::Format_ARGB32);
    const QImage e = expected.convertToFormat(QImage::Format_ARGB32);
    for (int y = region.top(); y <= region.bottom(); ++y)
        for (int x = region.left(); x <= region.right(); ++x)
            if (a.pixel(x, y) != e.pixel(x, y))
                return QStringLiteral("at (%1, %2): drawn %3, expected %4")
                    .arg(x)
                    .arg(y)
                    .arg(QColor::fromRgba(a.pixel(x, y)).name(QColor::HexArgb),
                         QColor::fromRgba(e.pixel(x, y)).name(QColor::HexArgb));
    return QString();
}

inline QColor colourAt(const QImage& image, int x, int y)
{
    return QColor::fromRgba(image.pixel(x, y));
}

// Saved under the build folder's artifacts/ for a person to look at.
inline void saveArtifact(const QImage& image, const QString& name)
{
    const QString folder = test_support::binaryDir() + QStringLiteral("/artifacts");
    QDir().mkpath(folder);
    image.save(folder + QStringLiteral("/ui-row-") + name + QStringLiteral(".png"));
}

inline std::string testName(QString label)
{
    label.replace(QRegularExpression(QStringLiteral("[^A-Za-z0-9]")), QStringLiteral("_"));
    return label.toStdString();
}

} // namespace row_drawing
