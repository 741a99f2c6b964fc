// The drawing of one contact row of the contact tree, in the two row modes.
// A row shows the selection or alternating background, the presence circle
// at its right end, the name (with the bot mark after a bot's name), the
// personal message, the gateway badge and, in normal rows, the avatar.
// Everything drawn is read from the row's item data; colours, gradients and
// pixmaps are made once, when the painter is built.
#pragma once

#include <QBrush>
#include <QColor>
#include <QFont>
#include <QPen>
#include <QPixmap>
#include <QPoint>
#include <QString>

class QModelIndex;
class QPainter;
class QStyleOptionViewItem;

namespace desktop_ui {

class ContactPainter
{
public:
    virtual ~ContactPainter();
    ContactPainter(const ContactPainter&) = delete;
    ContactPainter& operator=(const ContactPainter&) = delete;

    virtual void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index,
                       const int& width, const bool& windowActive, const bool& dragging) const = 0;

    // The gateway word of a gateway icon text ("msnaway.png" gives "msn").
    static QString gatewayWord(QString iconText);

protected:
    // Pixel positions of one row mode; x from the row's left edge, y from
    // the row's top.
    struct Layout {
        int circleSize;
        int circleTop;
        int circleRightMargin;  // the circle's right edge is width minus this
        int nameBaseline;
        int nameBaselineDrop;   // added when no personal message shows
        int textLeft;
        int elideReserve;       // width kept free when eliding name and message
        int messageBaseline;
        int gatewaySize;
        QPoint gatewayPosition;
    };

    // What a contact row shows, read from its item data.
    struct Row {
        QString name;
        QString presence;
        QString message;
        QString gateway;
        bool notifiable = false;
        bool offline = false;
        bool pending = false;
        bool bot = false;
        bool showMessage = false;
        bool highlighted = false;  // pressed or selected
        // Offline or waiting for a subscription answer.
        bool greyed() const { return offline || pending; }
    };

    explicit ContactPainter(const Layout& layout);

    static Row readRow(const QStyleOptionViewItem& option, const QModelIndex& index);

    void paintBackground(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index,
                         int width, bool windowActive, bool dragging) const;
    void paintPresence(QPainter* painter, const Row& row, int top, int width) const;
    // Returns the width the name takes, the bot mark included.
    int paintName(QPainter* painter, const Row& row, int top, int width) const;
    void paintPersonalMessage(QPainter* painter, const Row& row, int top, int width, int offset) const;
    void paintGateway(QPainter* painter, const Row& row, const QString& word, int top) const;

    const Layout m_layout;

    QColor m_textColor;
    QColor m_messageColor;
    QColor m_evenRowColor;
    QColor m_oddRowColor;
    QPen m_activeSelectionPen;
    QPen m_inactiveSelectionPen;
    QPen m_dropTargetPen;
    QBrush m_dropTargetBrush;
    QBrush m_activeSelectionBrush;
    QBrush m_inactiveSelectionBrush;
    QFont m_font;
    QFont m_smallFont;  // two points smaller
    QPixmap m_botIcon;
};

class NormalContactPainter : public ContactPainter
{
public:
    NormalContactPainter();

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index, const int& width,
               const bool& windowActive, const bool& dragging) const override;

private:
    void paintAvatar(QPainter* painter, const QModelIndex& index, const Row& row, int top) const;
};

class CompactContactPainter : public ContactPainter
{
public:
    CompactContactPainter();

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index, const int& width,
               const bool& windowActive, const bool& dragging) const override;
};

namespace painting {

// A vertical gradient from top to bottom of whatever shape it fills.
QBrush verticalGradient(const QColor& top, const QColor& bottom);
// A one pixel high line in the pen's colour over the columns x0 to x1.
void horizontalLine(QPainter* painter, const QPen& pen, int x0, int x1, int y);
// The outlined and filled rounded rectangle of a row the pointer drags over.
void dropTarget(QPainter* painter, const QPen& pen, const QBrush& brush, int left, int top, int width, int height);
// The picture at a resource path, decoded once and shared (sharedPicture);
// null when the path names no picture.
QPixmap resourcePixmap(const QString& path);
// The grey-scale copy of a resource picture, kept in the pixmap cache.
QPixmap greyResourcePixmap(const QString& path);
// The application font at the given point size, or as many pixels smaller
// as the points asked when the font is set in pixels.
QFont smallerFont(const QFont& font, int by);

} // namespace painting

} // namespace desktop_ui
