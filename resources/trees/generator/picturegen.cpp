// Draws the pictures of one built-in resource tree and writes the tree's
// resource collection file for rcc.
//
//   picturegen <tree> <manifest> <source folder> <output folder> <qrc file>
//              [<iso 3166-1 json> <calling codes>]
//
// The manifest names every file of the tree, one line each:
//
//   <path> | <kind> | <size> [| <text> [| <colour>]]
//
// The path may hold groups "{a,b,c}" that expand to one file per value, and
// "{iso}" for every lower-case country code of the country list. The size is
// "<width>x<height>", or "@" for a square whose side is the last number in
// the file name. The kind chooses the drawing; "file" takes the file from the
// tree's source folder as it is, "countrylist" writes the country list.
//
// Everything is drawn here with QPainter: no picture comes from elsewhere.
// The output is the same on every run, so rcc's input only changes when the
// manifest or this program does.
#include <QBuffer>
#include <QByteArray>
#include <QColor>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFont>
#include <QGuiApplication>
#include <QHash>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLinearGradient>
#include <QMap>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>
#include <QRegularExpression>
#include <QSaveFile>
#include <QStringList>
#include <QXmlStreamWriter>
#include <QtMath>

#include <cstdio>

namespace {

const QString kFontFamily = QStringLiteral("DejaVu Sans");

// ---------------------------------------------------------------------------
// Colours

quint32 fnv1a(const QString& text)
{
    quint32 hash = 2166136261u;
    for (const QChar c : text) {
        hash ^= c.unicode();
        hash *= 16777619u;
    }
    return hash;
}

QColor colourOf(const QString& word)
{
    static const QHash<QString, QColor> fixed = {
        {QStringLiteral("velmora"), QColor(0, 122, 204)},
        {QStringLiteral("facebook"), QColor(59, 89, 152)},
        {QStringLiteral("twitter"), QColor(29, 161, 242)},
        {QStringLiteral("bot"), QColor(110, 110, 120)},
        {QStringLiteral("other"), QColor(120, 120, 120)},
    };
    const auto it = fixed.constFind(word);
    if (it != fixed.constEnd())
        return *it;
    const quint32 h = fnv1a(word);
    return QColor::fromHsv(int(h % 360), 140 + int((h >> 9) % 70), 150 + int((h >> 17) % 60));
}

// The presence word a file name carries, or an empty string.
QString presenceIn(const QString& name)
{
    static const QStringList words = {
        QStringLiteral("notifiable"), QStringLiteral("invisible"), QStringLiteral("offline"),
        QStringLiteral("unknown"), QStringLiteral("online"), QStringLiteral("active-chat"),
        QStringLiteral("chat"), QStringLiteral("away"), QStringLiteral("dnd"), QStringLiteral("xa")};
    for (const QString& w : words) {
        if (name.contains(w))
            return w;
    }
    return QString();
}

QColor presenceColour(const QString& presence)
{
    if (presence == QLatin1String("online") || presence == QLatin1String("chat")
        || presence == QLatin1String("active-chat"))
        return QColor(58, 178, 62);
    if (presence == QLatin1String("away"))
        return QColor(242, 168, 24);
    if (presence == QLatin1String("xa"))
        return QColor(214, 128, 20);
    if (presence == QLatin1String("dnd"))
        return QColor(214, 52, 44);
    if (presence == QLatin1String("notifiable"))
        return QColor(60, 130, 214);
    if (presence == QLatin1String("invisible"))
        return QColor(200, 200, 200);
    return QColor(150, 150, 150); // offline, unknown
}

// ---------------------------------------------------------------------------
// Names

QString baseName(const QString& path)
{
    // completeBaseName drops the folders and only the last suffix, so "icons/step-2-active.png"
    // gives "step-2-active"; every name-driven drawing below works on this form.
    return QFileInfo(path).completeBaseName();
}

// The states a button picture's name ends in.
enum class State { Normal, Down, Hover, Active, ActiveDown, Disabled, Selected };

State stateOf(const QString& name)
{
    const QString n = name.toLower();
    // "inactive" contains "active", so it is excluded here; such names then fall through to the
    // Disabled test further down.
    const bool active = n.contains(QLatin1String("active")) && !n.contains(QLatin1String("inactive"));
    // The down word needs a '-' or '_' before it and a separator or the end after it:
    // "button-down" and "x_down_hover" match, but "dropdown" and "download" do not, so those names
    // keep their other states.
    static const QRegularExpression downWord(QStringLiteral("[-_]down($|[-_])"));
    const bool down = downWord.match(n).hasMatch() || n.contains(QLatin1String("pressed"))
        || n.contains(QLatin1String("pushed"));
    // Order of precedence: ActiveDown, Down, Active, Hover, Disabled, Selected, Normal. A name
    // with both "active" and "hover" is Active, and one with "pressed" and "disabled" is Down.
    if (active && down)
        return State::ActiveDown;
    if (down)
        return State::Down;
    if (active)
        return State::Active;
    // Plain substring tests: "over" also matches "hover" and any name with those letters inside,
    // and "grey" below makes any grey-named picture Disabled.
    if (n.contains(QLatin1String("hover")) || n.contains(QLatin1String("over")))
        return State::Hover;
    if (n.contains(QLatin1String("disabled")) || n.contains(QLatin1String("inactive"))
        || n.contains(QLatin1String("grey")))
        return State::Disabled;
    if (n.contains(QLatin1String("selected")) || n.contains(QLatin1String("focused")))
        return State::Selected;
    return State::Normal;
}

// One or two letters standing for a word: "gadugadu" -> "G", "default-star" -> "DS".
QString initialsOf(const QString& word, int letters)
{
    // Collects up to the requested number of capitals, one from each word of the name.
    QString out;
    // Splits on '-', '_' and space; empty parts are skipped, so p.at(0) below always exists.
    const QStringList parts = word.split(QRegularExpression(QStringLiteral("[-_ ]")), Qt::SkipEmptyParts);
    for (const QString& p : parts) {
        // A word starting with a digit adds nothing: "mp3-32" with two letters gives "M" only.
        if (p.at(0).isLetter())
            out += p.at(0).toUpper();
        // Stops as soon as enough letters are collected: "default-star" with two letters gives
        // "DS", with one "D".
        if (out.size() >= letters)
            break;
    }
    // When no word starts with a letter, the first characters of the whole word are used instead:
    // "123" with one letter gives "1".
    if (out.isEmpty())
        out = word.left(letters).toUpper();
    return out;
}

// The label of a lettered tile without a text of its own: the number in its
// name ("step-2-active" -> "2"), else the initial of its last word
// ("preferences_general" -> "G", "info-rate" -> "R").
QString tileLabelOf(const QString& name)
{
    // The number must stand between separators or at the end: "step-2-active" matches and gives
    // "2", but "mp3" does not, because the digit follows a letter.
    static const QRegularExpression number(QStringLiteral("[-_]([0-9]+)($|[-_])"));
    const QRegularExpressionMatch m = number.match(name);
    if (m.hasMatch())
        return m.captured(1);
    // State words name how a tile looks, not what it is, so they never become its label.
    static const QStringList states = {QStringLiteral("active"), QStringLiteral("down"), QStringLiteral("up"),
                                       QStringLiteral("hover"), QStringLiteral("selected")};
    const QStringList parts = name.split(QRegularExpression(QStringLiteral("[-_]")), Qt::SkipEmptyParts);
    // Walks the words from the last to the first: "info-rate" gives "R", "preferences_general"
    // gives "G", and "item-hover" skips "hover" and gives "I".
    for (int i = int(parts.size()) - 1; i >= 0; --i) {
        if (!states.contains(parts.at(i)) && parts.at(i).at(0).isLetter())
            return parts.at(i).left(1).toUpper();
    }
    // Reached when every word is a state word or starts with a non-letter.
    return initialsOf(name, 1);
}

// ---------------------------------------------------------------------------
// Drawing

QFont fontOfPixels(qreal px, bool bold = true)
{
    // The size is set in pixels rather than points, so text size depends only on the picture size,
    // not on screen resolution. Anything below 4 px is raised to 4.
    QFont f(kFontFamily);
    f.setPixelSize(qMax(4, qRound(px)));
    f.setBold(bold);
    // Full hinting snaps glyph outlines to the pixel grid, which keeps small labels sharper.
    f.setHintingPreference(QFont::PreferFullHinting);
    return f;
}

// Draws text centred in r, starting at maxPx (or 62% of the height) and shrinking until it fits.
// Empty text draws nothing, which callers rely on when they pass no label.
void drawText(QPainter& p, const QRectF& r, const QString& text, const QColor& colour, qreal maxPx = 0)
{
    if (text.isEmpty())
        return;
    // For example, a 20 px high rectangle starts at 12.4 px.
    qreal px = maxPx > 0 ? maxPx : r.height() * 0.62;
    // Shrink until the text fits the width.
    for (; px > 4; px -= 0.5) {
        const QFontMetricsF fm(fontOfPixels(px));
        // The text may take up 90% of the width, leaving a margin. The loop steps down by half a
        // pixel and stops at 4 px even if the text is still too wide, so a long text can overflow
        // a tiny rectangle.
        if (fm.horizontalAdvance(text) <= r.width() * 0.9)
            break;
    }
    p.setFont(fontOfPixels(px));
    p.setPen(colour);
    // QPainter centres both ways; the font and pen set here stay on the painter for whatever is
    // drawn next.
    p.drawText(r, Qt::AlignCenter, text);
}

// Down and Hover shade the given colour, while Active, ActiveDown, Disabled and Selected replace
// it with fixed colours, so those states look the same whatever the base.
QColor stateShift(const QColor& c, State s)
{
    switch (s) {
    case State::Down: return c.darker(130);
    case State::Hover: return c.lighter(115);
    case State::Active: return QColor(0, 110, 200);
    case State::ActiveDown: return QColor(0, 80, 160);
    case State::Disabled: return QColor(190, 190, 190);
    case State::Selected: return QColor(69, 128, 200);
    case State::Normal: break;
    }
    return c;
}

// A filled rounded rectangle with a vertical gradient, lighter at the top and darker at the
// bottom, and a darker outline. Badges, logos, tiles and the dock icon all use it.
void roundedTile(QPainter& p, const QRectF& r, const QColor& c, qreal radius)
{
    QLinearGradient g(r.topLeft(), r.bottomLeft());
    g.setColorAt(0, c.lighter(125));
    g.setColorAt(1, c.darker(115));
    // Tiles narrower than 24 px get a 0.6 px outline instead of 1 px, so the border does not swamp
    // small icons.
    p.setPen(QPen(c.darker(150), r.width() >= 24 ? 1.0 : 0.6));
    p.setBrush(g);
    // Insetting by half a pixel puts the outline on pixel centres, so its antialiased edge stays
    // inside the canvas.
    p.drawRoundedRect(r.adjusted(0.5, 0.5, -0.5, -0.5), radius, radius);
}

// A presence disc filling s, with a mark for some presences once the disc is big enough to show
// it.
void drawDot(QPainter& p, const QSize& s, const QString& presence)
{
    const QRectF r(QPointF(0, 0), QSizeF(s));
    // The 0.75 px inset keeps the outline and its antialiasing inside the image.
    const QRectF c = r.adjusted(0.75, 0.75, -0.75, -0.75);
    const QColor col = presenceColour(presence);
    // Invisible is a white disc with a grey ring and no mark; it returns before the gradient and
    // mark code.
    if (presence == QLatin1String("invisible")) {
        // The ring width grows with size, one eighth of the width but never under 1 px: a 16 px
        // dot gets a 2 px ring.
        p.setPen(QPen(QColor(140, 140, 140), qMax(1.0, s.width() / 8.0)));
        p.setBrush(Qt::white);
        p.drawEllipse(c.adjusted(0.5, 0.5, -0.5, -0.5));
        return;
    }
    // The highlight centre sits a fifth of the disc up and left of the middle, giving a
    // lit-from-above look.
    QRadialGradient g(c.center() - QPointF(c.width() / 5, c.height() / 5), c.width() * 0.7);
    g.setColorAt(0, col.lighter(150));
    g.setColorAt(1, col.darker(110));
    p.setPen(QPen(col.darker(160), 0.8));
    p.setBrush(g);
    p.drawEllipse(c);
    // Size thresholds: the dnd bar appears from 8 px wide, the "?" and the clock hands only from
    // 10 px. Smaller dots are plain discs.
    if (presence == QLatin1String("dnd") && s.width() >= 8) {
        p.setPen(QPen(Qt::white, qMax(1.0, s.height() / 6.0), Qt::SolidLine, Qt::RoundCap));
        p.drawLine(QPointF(c.left() + c.width() * 0.28, c.center().y()),
                   QPointF(c.right() - c.width() * 0.28, c.center().y()));
    } else if (presence == QLatin1String("unknown") && s.width() >= 10) {
        // The "?" starts at 80% of the disc height rather than drawText's 62% default.
        drawText(p, c, QStringLiteral("?"), Qt::white, c.height() * 0.8);
    } else if ((presence == QLatin1String("away") || presence == QLatin1String("xa")) && s.width() >= 10) {
        // Away and extended away share a two-hand clock mark: one hand up, one hand right from the
        // centre.
        p.setPen(QPen(Qt::white, qMax(1.0, s.width() / 10.0), Qt::SolidLine, Qt::RoundCap));
        const QPointF m = c.center();
        p.drawLine(m, m - QPointF(0, c.height() * 0.3));
        p.drawLine(m, m + QPointF(c.width() * 0.22, 0));
    }
}

// Badges narrower than 24 px get one initial, wider ones two.
void drawBadge(QPainter& p, const QSize& s, const QString& word, const QColor& base)
{
    const QRectF r(QPointF(0, 0), QSizeF(s));
    roundedTile(p, r, base, qMax(2.0, s.width() / 5.0));
    drawText(p, r, initialsOf(word, s.width() >= 24 ? 2 : 1), Qt::white);
}

// Declared ahead because drawLogo draws a handset before the definition further down.
void drawHandset(QPainter& p, const QRectF& r, const QColor& c);

// A provider's logo: a tile of the provider's colour with the first two
// letters of its name (the text given, when there is one) and a handset in
// a white disc in the lower right corner.
void drawLogo(QPainter& p, const QSize& s, const QString& word, const QString& text, const QColor& base)
{
    const QRectF r(QPointF(0, 0), QSizeF(s));
    roundedTile(p, r, base, qMax(2.0, s.width() / 5.0));
    // A non-empty manifest text replaces the letters taken from the word.
    QString letters = text;
    if (letters.isEmpty()) {
        // The first two characters of the word with the first capitalised: "other" gives "Ot". An
        // empty word leaves the logo without letters.
        letters = word.left(2);
        if (!letters.isEmpty())
            letters[0] = letters.at(0).toUpper();
    }
    // The letters go in a band starting 6% down and 62% high, above the disc in the corner.
    drawText(p, QRectF(r.left(), r.top() + r.height() * 0.06, r.width(), r.height() * 0.62), letters, Qt::white);
    // The disc is 42% of the width, e.g. 13.44 px on a 32 px logo, and sits 1 px in from the right
    // and bottom edges.
    const qreal d = s.width() * 0.42;
    const QRectF disc(r.right() - d - 1, r.bottom() - d - 1, d, d);
    p.setPen(QPen(base.darker(150), 0.8));
    p.setBrush(Qt::white);
    p.drawEllipse(disc);
    // The handset is inset by 14% of the disc on each side so it stays clear of the disc's
    // outline.
    drawHandset(p, disc.adjusted(d * 0.14, d * 0.14, -d * 0.14, -d * 0.14), base.darker(120));
}

void drawPresence(QPainter& p, const QSize& s, const QString& gateway, const QString& presence)
{
    const QRectF r(QPointF(0, 0), QSizeF(s));
    // A gateway tile with the presence dot in its lower right corner.
    const QColor base = presence == QLatin1String("offline") ? QColor(170, 170, 170) : colourOf(gateway);
    // The tile leaves 2 px free at the right and bottom, and the initial's rectangle leaves 4 px,
    // which shifts both up-left, clear of the dot.
    roundedTile(p, r.adjusted(0, 0, -2, -2), base, s.width() / 5.0);
    drawText(p, r.adjusted(0, 0, -4, -4), initialsOf(gateway, 1), Qt::white);
    // The dot is 55% of the width: 8.8 px on a 16 px icon, rounded to a 9 px QSize for drawDot.
    const qreal d = s.width() * 0.55;
    // save/restore keeps the translation from leaking into anything drawn later with this painter.
    p.save();
    p.translate(r.right() - d, r.bottom() - d);
    drawDot(p, QSize(qRound(d), qRound(d)), presence);
    p.restore();
}

void drawFlag(QPainter& p, const QSize& s, const QString& code)
{
    const QRectF r(QPointF(0, 0), QSizeF(s));
    const quint32 h = fnv1a(code);
    const QColor a = QColor::fromHsv(int(h % 360), 170, 200);
    const QColor b = QColor::fromHsv(int((h >> 8) % 360), 120, 230);
    // Bit 20 of the hash chooses vertical or horizontal stripes.
    const bool vertical = (h >> 20) & 1;
    p.setPen(Qt::NoPen);
    // Stripes run outer, middle, outer in colours a, b, a.
    for (int i = 0; i < 3; ++i) {
        p.setBrush(i == 1 ? b : a);
        if (vertical)
            p.drawRect(QRectF(r.left() + i * r.width() / 3, r.top(), r.width() / 3, r.height()));
        else
            p.drawRect(QRectF(r.left(), r.top() + i * r.height() / 3, r.width(), r.height() / 3));
    }
    p.setPen(QPen(QColor(0, 0, 0, 110), 1));
    p.setBrush(Qt::NoBrush);
    p.drawRect(r.adjusted(0.5, 0.5, -0.5, -0.5));
    QFont f = fontOfPixels(s.height() * 0.72);
    p.setFont(f);
    p.setPen(QColor(0, 0, 0, 200));
    // Drawn twice: a dark copy half a pixel down-right, then white on top, so the code reads on
    // light and dark stripes alike.
    p.drawText(r.translated(0.5, 0.5), Qt::AlignCenter, code.toUpper());
    p.setPen(Qt::white);
    p.drawText(r, Qt::AlignCenter, code.toUpper());
}

// A push button whose face colour follows the state in its name, with optional centred text.
void drawButton(QPainter& p, const QSize& s, const QString& name, const QString& text, const QColor& base)
{
    const State st = stateOf(name);
    const QRectF r(QPointF(0, 0), QSizeF(s));
    // Without a manifest colour the face is light grey; stateShift then darkens, lightens or
    // replaces it.
    const QColor c = stateShift(base.isValid() ? base : QColor(226, 226, 226), st);
    QLinearGradient g(r.topLeft(), r.bottomLeft());
    g.setColorAt(0, c.lighter(112));
    g.setColorAt(1, c.darker(112));
    p.setPen(QPen(c.darker(160), 1));
    p.setBrush(g);
    // The corner radius is a quarter of the shorter side, so a 24 px high button has 6 px corners.
    const qreal radius = qMin(r.height(), r.width()) / 4.0;
    p.drawRoundedRect(r.adjusted(0.5, 0.5, -0.5, -0.5), radius, radius);
    // Dark text on light faces and white on dark ones; the threshold is HSL lightness 150 of 255.
    const QColor fg = c.lightness() > 150 ? QColor(40, 40, 40) : Qt::white;
    // The text area is inset 2 px left and right and 1 px top and bottom. drawToolButton passes
    // empty text, so nothing is drawn then.
    drawText(p, r.adjusted(2, 1, -2, -1), text, fg);
}

// A bottom-bar or tool-bar icon: a glyph without a face, coloured by state.
void drawPerson(QPainter& p, const QRectF& r, const QColor& c);
// Declared ahead of drawSymbol, which uses it for the call symbols.
void drawHandset(QPainter& p, const QRectF& r, const QColor& c);

// A symbol for the words of a name, drawn in one colour inside r; false when
// no symbol stands for the name.
bool drawSymbol(QPainter& p, const QRectF& r, const QString& name, const QColor& c)
{
    // Matching is case-insensitive and by substring; the first branch whose words occur anywhere
    // in the name wins, so the order of the branches decides overlaps.
    const QString n = name.toLower();
    // True when any of the given words occurs in the lowercased name.
    auto has = [&n](std::initializer_list<const char*> words) {
        for (const char* w : words) {
            if (n.contains(QLatin1String(w)))
                return true;
        }
        return false;
    };
    const qreal w = r.width();
    // The stroke width is a ninth of the width but at least 1.2 px: 1.2 px at 9 px, 3 px at 27 px.
    const qreal pen = qMax(1.2, w / 9.0);
    const QPointF m = r.center();
    // Every branch below may change the pen, brush or transform; the restore at the end undoes all
    // of it, so callers get their painter back unchanged.
    p.save();
    p.setPen(QPen(c, pen, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(Qt::NoBrush);
    // Stays true unless the final else is reached; callers use false to fall back to letters.
    bool drawn = true;
    // A paperclip; it is tested before all other words.
    if (has({"messages-attachment"})) {
        p.drawArc(QRectF(m.x() - w * 0.15, r.top() + w * 0.1, w * 0.3, w * 0.8), 0, 180 * 16);
        p.drawLine(QPointF(m.x() - w * 0.15, r.top() + w * 0.5), QPointF(m.x() - w * 0.15, r.top() + w * 0.75));
        p.drawLine(QPointF(m.x() + w * 0.15, r.top() + w * 0.5), QPointF(m.x() + w * 0.15, r.top() + w * 0.9));
    } else if (has({"accept", "unblock", "save", "ok"})) {
        p.drawPolyline(QPolygonF() << QPointF(r.left() + w * 0.2, r.top() + w * 0.55)
                                   << QPointF(r.left() + w * 0.42, r.top() + w * 0.76)
                                   << QPointF(r.right() - w * 0.18, r.top() + w * 0.26));
    } else if (has({"delete", "remove", "cancel", "close", "clear", "decline", "block", "leave", "missed"})) {
        // Each arm of the cross is inset by 24% of the width at both ends.
        const qreal k = w * 0.24;
        p.drawLine(QPointF(r.left() + k, r.top() + k), QPointF(r.right() - k, r.bottom() - k));
        p.drawLine(QPointF(r.right() - k, r.top() + k), QPointF(r.left() + k, r.bottom() - k));
    } else if (has({"add", "join", "invite", "new"})) {
        p.drawLine(QPointF(m.x(), r.top() + w * 0.2), QPointF(m.x(), r.bottom() - w * 0.2));
        p.drawLine(QPointF(r.left() + w * 0.2, m.y()), QPointF(r.right() - w * 0.2, m.y()));
    } else if (has({"play", "resume", "playback"})) {
        p.setPen(Qt::NoPen);
        p.setBrush(c);
        // A filled triangle pointing right, inset 18% at the tip, top and bottom and 28% on the
        // left.
        p.drawPolygon(QPolygonF() << QPointF(r.left() + w * 0.28, r.top() + w * 0.18)
                                  << QPointF(r.right() - w * 0.18, m.y()) << QPointF(r.left() + w * 0.28, r.bottom() - w * 0.18));
    } else if (has({"pause", "hold"})) {
        p.setPen(Qt::NoPen);
        p.setBrush(c);
        p.drawRect(QRectF(r.left() + w * 0.24, r.top() + w * 0.2, w * 0.18, w * 0.6));
        p.drawRect(QRectF(r.right() - w * 0.42, r.top() + w * 0.2, w * 0.18, w * 0.6));
    } else if (has({"stop"})) {
        p.setPen(Qt::NoPen);
        p.setBrush(c);
        p.drawRect(QRectF(r.left() + w * 0.24, r.top() + w * 0.24, w * 0.52, w * 0.52));
    } else if (has({"record", "unread"})) {
        p.setPen(Qt::NoPen);
        // Record is always red, whatever colour the caller asked for; "unread" uses the given
        // colour.
        p.setBrush(has({"record"}) ? QColor(214, 52, 44) : c);
        p.drawEllipse(QRectF(r.left() + w * 0.24, r.top() + w * 0.24, w * 0.52, w * 0.52));
    } else if (has({"history", "refresh", "retry", "signal"})) {
        if (has({"signal"})) {
            p.setPen(Qt::NoPen);
            p.setBrush(c);
            // The bar count is the name's last character: "signal-2" lights two bars and leaves
            // the third grey. A last character that is not a digit gives 0, so all three bars are
            // grey.
            const int bars = n.right(1).toInt();
            for (int i = 0; i < 3; ++i) {
                p.setBrush(i < bars ? c : QColor(200, 200, 200));
                const qreal h = w * (0.3 + 0.22 * i);
                p.drawRect(QRectF(r.left() + w * (0.14 + 0.26 * i), r.bottom() - w * 0.12 - h, w * 0.18, h));
            }
        } else {
            // An arc from 60° through 340°, leaving a gap at the top right where the small
            // arrowhead polyline sits.
            p.drawArc(QRectF(r.left() + w * 0.18, r.top() + w * 0.18, w * 0.64, w * 0.64), 60 * 16, 280 * 16);
            p.drawPolyline(QPolygonF() << QPointF(m.x() + w * 0.08, r.top() + w * 0.08) << QPointF(m.x() + w * 0.2, r.top() + w * 0.2)
                                       << QPointF(m.x() + w * 0.06, r.top() + w * 0.32));
        }
    } else if (has({"forward", "send", "outgoing", "upload", "reply", "receive", "download", "incoming", "move"})) {
        // An arrow drawn pointing right and then rotated. In Qt's y-down coordinates a positive
        // angle turns clockwise, so 90 points down (download, receive), -90 up (upload) and 180
        // left (reply, incoming).
        qreal angle = 0; // pointing right
        if (has({"reply", "incoming"}))
            angle = 180;
        else if (has({"download", "receive"}))
            angle = 90;
        else if (has({"upload"}))
            angle = -90;
        // This transform is only undone by the restore at the end of the function.
        p.translate(m);
        p.rotate(angle);
        p.drawLine(QPointF(-w * 0.3, 0), QPointF(w * 0.3, 0));
        p.drawPolyline(QPolygonF() << QPointF(w * 0.08, -w * 0.22) << QPointF(w * 0.3, 0) << QPointF(w * 0.08, w * 0.22));
    } else if (has({"search", "filter"})) {
        p.drawEllipse(QRectF(r.left() + w * 0.14, r.top() + w * 0.14, w * 0.46, w * 0.46));
        p.drawLine(QPointF(r.left() + w * 0.54, r.top() + w * 0.54), QPointF(r.right() - w * 0.14, r.bottom() - w * 0.14));
    } else if (has({"settings", "setting"})) {
        // Eight teeth, one every 45°, drawn with flat caps from 22% to 42% of the width out from
        // the centre, around a ring of radius 22%.
        p.setPen(QPen(c, w * 0.14, Qt::SolidLine, Qt::FlatCap));
        for (int i = 0; i < 8; ++i) {
            const qreal a = M_PI * i / 4;
            p.drawLine(m + QPointF(qCos(a), qSin(a)) * w * 0.22, m + QPointF(qCos(a), qSin(a)) * w * 0.42);
        }
        p.setPen(QPen(c, pen));
        p.drawEllipse(m, w * 0.22, w * 0.22);
    } else if (has({"contact", "profile", "members", "accounts"})) {
        // The person is drawn slightly narrower than the box and lifted off the bottom edge.
        drawPerson(p, r.adjusted(w * 0.08, w * 0.02, -w * 0.08, -w * 0.1), c);
    } else if (has({"dialpad", "keypad"})) {
        p.setPen(Qt::NoPen);
        p.setBrush(c);
        // A 3×3 grid of dots, each a fifth of the width, at a pitch of 27%.
        const qreal d = w * 0.2;
        for (int row = 0; row < 3; ++row) {
            for (int col = 0; col < 3; ++col)
                p.drawEllipse(QRectF(r.left() + w * 0.14 + col * w * 0.27, r.top() + w * 0.14 + row * w * 0.27, d, d));
        }
    } else if (has({"bottombar-messages", "segment-messages", "inbox", "chat"})) {
        // An envelope for the message pages, a balloon for chats.
        if (has({"chat"})) {
            p.setPen(Qt::NoPen);
            p.setBrush(c);
            QPainterPath balloon;
            balloon.addRoundedRect(QRectF(r.left() + w * 0.08, r.top() + w * 0.14, w * 0.84, w * 0.56), w * 0.2, w * 0.2);
            QPolygonF tail;
            tail << QPointF(r.left() + w * 0.25, r.top() + w * 0.6) << QPointF(r.left() + w * 0.2, r.top() + w * 0.9)
                 << QPointF(r.left() + w * 0.5, r.top() + w * 0.66);
            balloon.addPolygon(tail);
            // simplified() merges the tail polygon into the rounded rectangle, so the balloon
            // fills as one shape with no seam where they overlap.
            p.drawPath(balloon.simplified());
        } else {
            const QRectF env(r.left() + w * 0.1, r.top() + w * 0.22, w * 0.8, w * 0.56);
            p.drawRect(env);
            // An envelope: a rectangle whose flap runs from the top corners down to just below its
            // middle.
            p.drawPolyline(QPolygonF() << env.topLeft() << QPointF(m.x(), env.center().y() + w * 0.04) << env.topRight());
        }
    } else if (has({"call", "speaker-phone", "hangup"})) {
        // Reached before the speaker branch, so "speaker-phone" draws a handset, not a
        // loudspeaker.
        drawHandset(p, r, c);
    } else if (has({"video"})) {
        p.setPen(Qt::NoPen);
        p.setBrush(c);
        // A video camera: a body box and a lens triangle widening to the right.
        p.drawRoundedRect(QRectF(r.left() + w * 0.08, r.top() + w * 0.3, w * 0.56, w * 0.42), w * 0.06, w * 0.06);
        p.drawPolygon(QPolygonF() << QPointF(r.left() + w * 0.66, m.y()) << QPointF(r.right() - w * 0.06, r.top() + w * 0.28)
                                  << QPointF(r.right() - w * 0.06, r.top() + w * 0.74));
    } else if (has({"microphone"}) || (has({"mute"}) && !has({"speaker"}))) {
        p.drawRoundedRect(QRectF(m.x() - w * 0.13, r.top() + w * 0.1, w * 0.26, w * 0.48), w * 0.13, w * 0.13);
        p.drawArc(QRectF(m.x() - w * 0.26, r.top() + w * 0.22, w * 0.52, w * 0.5), 180 * 16, 180 * 16);
        p.drawLine(QPointF(m.x(), r.top() + w * 0.72), QPointF(m.x(), r.bottom() - w * 0.08));
        // A diagonal slash marks the muted microphone; "mute-" catches names such as "mute-on"
        // that lack "muted".
        if (has({"muted", "mute-"}))
            p.drawLine(QPointF(r.left() + w * 0.15, r.top() + w * 0.15), QPointF(r.right() - w * 0.15, r.bottom() - w * 0.15));
    } else if (has({"speaker", "volume"})) {
        p.setPen(Qt::NoPen);
        p.setBrush(c);
        p.drawPolygon(QPolygonF() << QPointF(r.left() + w * 0.1, r.top() + w * 0.38) << QPointF(r.left() + w * 0.3, r.top() + w * 0.38)
                                  << QPointF(r.left() + w * 0.52, r.top() + w * 0.16) << QPointF(r.left() + w * 0.52, r.bottom() - w * 0.16)
                                  << QPointF(r.left() + w * 0.3, r.bottom() - w * 0.38) << QPointF(r.left() + w * 0.1, r.bottom() - w * 0.38));
        p.setPen(QPen(c, pen, Qt::SolidLine, Qt::RoundCap));
        p.setBrush(Qt::NoBrush);
        // A muted loudspeaker gets a cross instead of sound waves; "low" keeps only the inner
        // wave.
        if (has({"muted"})) {
            p.drawLine(QPointF(r.left() + w * 0.64, r.top() + w * 0.36), QPointF(r.right() - w * 0.1, r.bottom() - w * 0.36));
            p.drawLine(QPointF(r.right() - w * 0.1, r.top() + w * 0.36), QPointF(r.left() + w * 0.64, r.bottom() - w * 0.36));
        } else {
            p.drawArc(QRectF(r.left() + w * 0.36, r.top() + w * 0.3, w * 0.36, w * 0.4), -50 * 16, 100 * 16);
            if (!has({"low"}))
                p.drawArc(QRectF(r.left() + w * 0.3, r.top() + w * 0.14, w * 0.6, w * 0.72), -50 * 16, 100 * 16);
        }
    } else if (has({"folder", "open", "file", "topic", "rename", "grid", "list", "info"})) {
        // Within this branch the first matching word decides: folder or open, then grid, then
        // info, and the rest (file, topic, rename, list) get three horizontal lines.
        if (has({"folder", "open"})) {
            p.drawRect(QRectF(r.left() + w * 0.12, r.top() + w * 0.3, w * 0.76, w * 0.5));
            p.drawLine(QPointF(r.left() + w * 0.12, r.top() + w * 0.3), QPointF(r.left() + w * 0.3, r.top() + w * 0.2));
        } else if (has({"grid"})) {
            for (int i = 0; i < 2; ++i)
                for (int j = 0; j < 2; ++j)
                    p.drawRect(QRectF(r.left() + w * (0.18 + 0.36 * i), r.top() + w * (0.18 + 0.36 * j), w * 0.26, w * 0.26));
        } else if (has({"info"})) {
            p.drawEllipse(m, w * 0.38, w * 0.38);
            p.drawLine(QPointF(m.x(), m.y() - w * 0.04), QPointF(m.x(), m.y() + w * 0.2));
            p.drawPoint(QPointF(m.x(), m.y() - w * 0.18));
        } else {
            for (int i = 0; i < 3; ++i)
                p.drawLine(QPointF(r.left() + w * 0.2, r.top() + w * (0.3 + 0.2 * i)),
                           QPointF(r.right() - w * 0.2, r.top() + w * (0.3 + 0.2 * i)));
        }
    } else {
        // No word matched and nothing was drawn; the restore below still runs.
        drawn = false;
    }
    p.restore();
    return drawn;
}

// A tool-bar button: the button face with the symbol its name stands for,
// and for a name with "dropdown" a small triangle to the symbol's right
// that says a menu opens.
void drawToolButton(QPainter& p, const QSize& s, const QString& name, const QColor& base)
{
    // Draws the face first with no text, then the symbol on top.
    drawButton(p, s, name, QString(), base);
    // Repeats drawButton's colour choice so the symbol's ink contrasts with the face actually
    // drawn; the two must stay in step.
    const QColor c = stateShift(base.isValid() ? base : QColor(226, 226, 226), stateOf(name));
    const QColor fg = c.lightness() > 150 ? QColor(60, 60, 60) : Qt::white;
    const bool dropdown = name.contains(QLatin1String("dropdown"));
    // The symbol is a square 78% of the height. With a dropdown it moves left by 10% of the width:
    // on 40×24 the side is 18.72 and the left edge 10.64 − 4 = 6.64.
    const qreal side = s.height() * 0.78;
    const qreal left = (s.width() - side) / 2.0 - (dropdown ? s.width() * 0.1 : 0.0);
    const QRectF symbol(left, (s.height() - side) / 2.0, side, side);
    // The state words are not part of what the button stands for.
    QString word = name;
    // Stripping these words lets drawSymbol see only what the button stands for; stateOf above
    // still sees the full name, so "-down" still shades the face.
    word.remove(QLatin1String("toolbar-")).remove(QLatin1String("-dropdown")).remove(QLatin1String("-down"));
    drawSymbol(p, symbol, word, fg);
    if (dropdown) {
        // The triangle's size t is 14% of the height; it sits 1.6 t right of the symbol and
        // slightly below the middle.
        const qreal t = s.height() * 0.14;
        const QPointF at(symbol.right() + t * 1.6, s.height() / 2.0 + t * 0.4);
        p.save();
        p.setPen(Qt::NoPen);
        p.setBrush(fg);
        p.drawPolygon(QPolygonF() << QPointF(at.x() - t, at.y() - t * 0.6) << QPointF(at.x() + t, at.y() - t * 0.6)
                                  << QPointF(at.x(), at.y() + t * 0.6));
        p.restore();
    }
}

// An icon without a face: a symbol for its name (or, without one, a letter
// in a disc), coloured by the state the name ends in.
void drawGlyph(QPainter& p, const QSize& s, const QString& name, const QString& text)
{
    // Grey by default, blue for Active, ActiveDown and Selected, darker for Down and Hover, pale
    // for Disabled.
    const State st = stateOf(name);
    const QRectF r(QPointF(0, 0), QSizeF(s));
    QColor c(95, 95, 95);
    if (st == State::Active || st == State::ActiveDown || st == State::Selected)
        c = QColor(0, 110, 210);
    else if (st == State::Down)
        c = QColor(40, 40, 40);
    else if (st == State::Hover)
        c = QColor(70, 70, 70);
    else if (st == State::Disabled)
        c = QColor(175, 175, 175);
    // The glyph keeps a 6% margin on each side.
    const QRectF inner = r.adjusted(s.width() * 0.06, s.height() * 0.06, -s.width() * 0.06, -s.height() * 0.06);
    // A manifest text always wins: with a text, no symbol is tried and the text goes in a disc.
    if (text.isEmpty() && drawSymbol(p, inner, name, c))
        return;
    p.setPen(Qt::NoPen);
    p.setBrush(c);
    p.drawEllipse(inner);
    // Without a text and without a symbol, the disc shows the initial of the last '-' part:
    // "bottombar-foo" gives "F".
    drawText(p, inner, text.isEmpty() ? initialsOf(name.section(QLatin1Char('-'), -1), 1) : text, Qt::white);
}

void drawBar(QPainter& p, const QSize& s, const QString& name, const QColor& base)
{
    const QRectF r(QPointF(0, 0), QSizeF(s));
    // A manifest colour sets the bar; "inactive" in the name overrides it with a fixed pale grey.
    QColor c = base.isValid() ? base : QColor(214, 214, 214);
    if (name.contains(QLatin1String("inactive")))
        c = QColor(236, 236, 236);
    QLinearGradient g(r.topLeft(), r.bottomLeft());
    g.setColorAt(0, c.lighter(112));
    g.setColorAt(1, c.darker(108));
    p.fillRect(r, g);
    p.setPen(c.darker(135));
    // A single darker line on the top pixel row, drawn on the half-pixel so it covers exactly one
    // row.
    p.drawLine(QPointF(0, 0.5), QPointF(r.width(), 0.5));
}

void drawFrame(QPainter& p, const QSize& s, const QColor& base)
{
    const QRectF r(QPointF(0, 0), QSizeF(s));
    // The border is a sixteenth of the width, at least 2 px: 4 px at 64, 2 px at 24.
    const qreal w = qMax(2.0, s.width() / 16.0);
    QPainterPath outer;
    outer.addRoundedRect(r, w * 1.5, w * 1.5);
    QPainterPath inner;
    inner.addRect(r.adjusted(w, w, -w, -w));
    p.setPen(Qt::NoPen);
    p.setBrush(base.isValid() ? base : QColor(246, 246, 246));
    // The outer rounded shape minus the inner rectangle leaves a ring, so the middle stays
    // transparent for whatever is put inside.
    p.drawPath(outer.subtracted(inner));
    p.setPen(QPen(QColor(150, 150, 150), 1));
    p.setBrush(Qt::NoBrush);
    p.drawRoundedRect(r.adjusted(0.5, 0.5, -0.5, -0.5), w * 1.5, w * 1.5);
    // Outlines both the outer rounded edge and the inner square hole.
    p.drawRect(r.adjusted(w, w, -w, -w));
}

// A head-and-shoulders silhouette in one colour: a head ellipse and a body bounded by one cubic
// curve.
void drawPerson(QPainter& p, const QRectF& r, const QColor& c)
{
    p.setPen(Qt::NoPen);
    p.setBrush(c);
    const qreal w = r.width();
    p.drawEllipse(QRectF(r.left() + w * 0.32, r.top() + w * 0.14, w * 0.36, w * 0.38));
    QPainterPath body;
    // The body starts at the bottom-left, arcs up to about 52% of the height and comes down at the
    // bottom-right; closeSubpath joins the ends along the bottom edge.
    body.moveTo(r.left() + w * 0.14, r.bottom());
    body.cubicTo(r.left() + w * 0.14, r.top() + w * 0.52, r.right() - w * 0.14, r.top() + w * 0.52,
                 r.right() - w * 0.14, r.bottom());
    body.closeSubpath();
    p.drawPath(body);
}

void drawHandset(QPainter& p, const QRectF& r, const QColor& c)
{
    p.setPen(Qt::NoPen);
    p.setBrush(c);
    const qreal w = r.width();
    // A phone handset: two ear pieces joined by a curved grip.
    QPainterPath path;
    // The outline is traced clockwise from the upper ear piece, down the grip, around the lower
    // piece and back along the outer curve, and fills as one shape.
    path.moveTo(r.left() + w * 0.22, r.top() + w * 0.18);
    path.lineTo(r.left() + w * 0.36, r.top() + w * 0.14);
    path.lineTo(r.left() + w * 0.44, r.top() + w * 0.34);
    path.lineTo(r.left() + w * 0.36, r.top() + w * 0.42);
    path.cubicTo(r.left() + w * 0.42, r.top() + w * 0.56, r.left() + w * 0.48, r.top() + w * 0.62,
                 r.left() + w * 0.60, r.top() + w * 0.66);
    path.lineTo(r.left() + w * 0.68, r.top() + w * 0.58);
    path.lineTo(r.left() + w * 0.86, r.top() + w * 0.66);
    path.lineTo(r.left() + w * 0.82, r.top() + w * 0.80);
    path.cubicTo(r.left() + w * 0.50, r.top() + w * 0.86, r.left() + w * 0.12, r.top() + w * 0.48,
                 r.left() + w * 0.22, r.top() + w * 0.18);
    p.drawPath(path);
}

// A placeholder portrait: bluish with a white person, or greenish with a handset when phone is
// set; framed puts it inside drawFrame's border.
void drawAvatar(QPainter& p, const QSize& s, bool phone, bool framed)
{
    QRectF r(QPointF(0, 0), QSizeF(s));
    if (framed) {
        drawFrame(p, s, QColor());
        // Uses the same border formula as drawFrame so the picture exactly fills the frame's hole;
        // changing one needs the same change in the other.
        const qreal w = qMax(2.0, s.width() / 16.0);
        r = r.adjusted(w, w, -w, -w);
    }
    QLinearGradient g(r.topLeft(), r.bottomLeft());
    g.setColorAt(0, phone ? QColor(214, 232, 214) : QColor(214, 224, 238));
    g.setColorAt(1, phone ? QColor(176, 204, 176) : QColor(172, 190, 214));
    p.fillRect(r, g);
    // The handset keeps a 10% margin; the person fills the whole rectangle.
    if (phone)
        drawHandset(p, r.adjusted(r.width() * 0.1, r.height() * 0.1, -r.width() * 0.1, -r.height() * 0.1),
                    QColor(70, 120, 70));
    else
        drawPerson(p, r, QColor(255, 255, 255, 235));
}

// A preview of the contact list in one of its two row layouts: a window
// strip, a group header, then contact rows. The normal layout has rows of
// two lines (name over personal message) beside a picture; the compact one
// one line each, with the message after the name.
void drawListPreview(QPainter& p, const QSize& s, bool compact)
{
    const QRectF r(QPointF(0, 0), QSizeF(s));
    p.setPen(QPen(QColor(150, 160, 175), 1));
    p.setBrush(Qt::white);
    p.drawRect(r.adjusted(0.5, 0.5, -0.5, -0.5));
    // The window's header strip and a search field.
    const qreal strip = s.height() * 0.14;
    QLinearGradient header(r.topLeft(), QPointF(0, strip));
    header.setColorAt(0, QColor(226, 232, 240));
    header.setColorAt(1, QColor(200, 210, 224));
    p.setPen(Qt::NoPen);
    p.setBrush(header);
    p.drawRect(QRectF(1, 1, r.width() - 2, strip));
    p.setBrush(Qt::white);
    p.setPen(QPen(QColor(170, 178, 190), 1));
    // The search field is inset 6.5 px from each side, with its outline on half pixels so it stays
    // crisp.
    p.drawRoundedRect(QRectF(6.5, strip * 0.25 + 1, r.width() - 13, strip * 0.55), 3, 3);
    // The group header.
    qreal y = strip + 1;
    // The group header is 9% of the height, with a dark bar standing for its title.
    const qreal groupHeight = s.height() * 0.09;
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(232, 236, 242));
    p.drawRect(QRectF(1, y, r.width() - 2, groupHeight));
    p.setBrush(QColor(110, 120, 135));
    p.drawRect(QRectF(8, y + groupHeight * 0.35, r.width() * 0.22, groupHeight * 0.3));
    y += groupHeight;
    // The rows: presence colours and line lengths that differ row by row.
    static const char* const presences[] = {"online", "away", "online", "dnd", "offline", "online", "away", "offline"};
    static const qreal nameLengths[] = {0.45, 0.32, 0.52, 0.38, 0.28, 0.48, 0.36, 0.42};
    static const qreal messageLengths[] = {0.5, 0.0, 0.36, 0.44, 0.0, 0.3, 0.4, 0.0};
    // Row heights follow the picture height: at 200 px high, rows start at y 47 and are 34 px,
    // which fits 4 rows; compact rows are 17 px, which fits 8.
    const qreal rowHeight = compact ? s.height() * 0.085 : s.height() * 0.17;
    // Rows are added while one more fits above the bottom border. i counts rows and k cycles
    // through the eight-entry patterns, so taller previews repeat them.
    for (int i = 0; y + rowHeight <= r.bottom() - 1; ++i, y += rowHeight) {
        const int k = i % 8;
        const QRectF row(1, y, r.width() - 2, rowHeight);
        p.setPen(Qt::NoPen);
        // Odd rows get a faint blue-grey background, even rows white.
        p.setBrush(i % 2 ? QColor(244, 247, 251) : QColor(Qt::white));
        p.drawRect(row);
        const bool offline = QLatin1String(presences[k]) == QLatin1String("offline");
        // Offline rows use grey ink and a grey picture, so they look dimmed.
        const QColor ink = offline ? QColor(160, 160, 160) : QColor(40, 40, 40);
        qreal x = 6;
        if (!compact) {
            // The picture.
            const qreal side = rowHeight - 4;
            QLinearGradient g(QPointF(x, y + 2), QPointF(x, y + 2 + side));
            g.setColorAt(0, offline ? QColor(214, 214, 214) : QColor(190, 206, 228));
            g.setColorAt(1, offline ? QColor(180, 180, 180) : QColor(140, 164, 198));
            p.setBrush(g);
            p.drawRoundedRect(QRectF(x, y + 2, side, side), 2, 2);
            x += side + 5;
        }
        // The text area ends 14 px before the row's right end, leaving room for the presence mark.
        const qreal textWidth = row.right() - 14 - x;
        if (compact) {
            const qreal line = rowHeight * 0.36;
            p.setBrush(ink);
            p.drawRect(QRectF(x, y + (rowHeight - line) / 2, textWidth * nameLengths[k], line));
            if (messageLengths[k] > 0) {
                p.setBrush(QColor(80, 120, 170));
                // In compact rows the message follows the name on the same line, 4 px after it and
                // 60% of its listed length.
                p.drawRect(QRectF(x + textWidth * nameLengths[k] + 4, y + (rowHeight - line * 0.8) / 2,
                                  textWidth * messageLengths[k] * 0.6, line * 0.8));
            }
        } else {
            const qreal line = rowHeight * 0.18;
            // A row with a message puts the name at a quarter of its height and the message below
            // it; a row without one centres the name.
            const qreal first = messageLengths[k] > 0 ? y + rowHeight * 0.25 : y + (rowHeight - line) / 2;
            p.setBrush(ink);
            p.drawRect(QRectF(x, first, textWidth * nameLengths[k], line));
            if (messageLengths[k] > 0) {
                p.setBrush(QColor(80, 120, 170));
                p.drawRect(QRectF(x, y + rowHeight * 0.58, textWidth * messageLengths[k], line * 0.8));
            }
        }
        // The presence mark on the right.
        const qreal d = compact ? rowHeight * 0.5 : rowHeight * 0.3;
        p.save();
        // The mark is half the row height in compact rows and 30% otherwise, vertically centred
        // and 5 px from the row's right end.
        p.translate(row.right() - 5 - d, y + (rowHeight - d) / 2);
        drawDot(p, QSize(qRound(d), qRound(d)), QLatin1String(presences[k]));
        p.restore();
    }
}

// A small round button with a plus or a minus sign.
void drawSignButton(QPainter& p, const QSize& s, const QString& name)
{
    // Slate grey by default, darker for Hover and darkest for Down; other states keep the default.
    const State st = stateOf(name);
    const QRectF r = QRectF(QPointF(0, 0), QSizeF(s)).adjusted(0.5, 0.5, -0.5, -0.5);
    QColor face = QColor(120, 128, 140);
    if (st == State::Hover)
        face = QColor(90, 100, 115);
    else if (st == State::Down)
        face = QColor(60, 68, 80);
    p.setPen(QPen(face.darker(130), 1));
    p.setBrush(face);
    p.drawEllipse(r);
    const QPointF m = r.center();
    const qreal arm = s.width() * 0.28;
    // Flat caps end the arms exactly at ±28% of the width from the centre.
    p.setPen(QPen(Qt::white, qMax(1.5, s.width() / 7.0), Qt::SolidLine, Qt::FlatCap));
    p.drawLine(QPointF(m.x() - arm, m.y()), QPointF(m.x() + arm, m.y()));
    // Every sign button gets the minus bar; "plus" adds the vertical bar.
    if (name.contains(QLatin1String("plus")))
        p.drawLine(QPointF(m.x(), m.y() - arm), QPointF(m.x(), m.y() + arm));
}

void drawPill(QPainter& p, const QSize& s)
{
    const QRectF r = QRectF(QPointF(0, 0), QSizeF(s)).adjusted(0.5, 0.5, -0.5, -0.5);
    QLinearGradient g(r.topLeft(), r.bottomLeft());
    g.setColorAt(0, QColor(235, 80, 70));
    g.setColorAt(1, QColor(196, 36, 30));
    p.setPen(QPen(QColor(150, 20, 20), 1));
    p.setBrush(g);
    // A corner radius of half the height gives fully round ends.
    p.drawRoundedRect(r, r.height() / 2, r.height() / 2);
}

void drawArrow(QPainter& p, const QSize& s, const QString& name)
{
    const QRectF r(QPointF(0, 0), QSizeF(s));
    const State st = stateOf(name);
    // Hover and Down draw a white arrow on a grey pill; other states draw a dark-grey arrow with
    // no background.
    QColor c = st == State::Hover || st == State::Down ? Qt::white : QColor(80, 80, 80);
    if (st == State::Hover || st == State::Down) {
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(138, 138, 138));
        p.drawRoundedRect(r, r.height() / 2, r.height() / 2);
    }
    const QPointF m = r.center();
    const qreal a = qMin(r.width(), r.height()) * 0.28;
    QPolygonF tri;
    // Directions are read from the base name, so a folder called "left" in the path does not
    // count.
    const QString n = baseName(name);
    // Tested in order: left, then right or "closed" (both point right), then up, then the paired
    // combo arrows; any other name points down.
    if (n.contains(QLatin1String("left")))
        tri << QPointF(m.x() - a, m.y()) << QPointF(m.x() + a * 0.6, m.y() - a) << QPointF(m.x() + a * 0.6, m.y() + a);
    else if (n.contains(QLatin1String("right")) || n.contains(QLatin1String("closed")))
        tri << QPointF(m.x() + a, m.y()) << QPointF(m.x() - a * 0.6, m.y() - a) << QPointF(m.x() - a * 0.6, m.y() + a);
    else if (n.contains(QLatin1String("up")))
        tri << QPointF(m.x(), m.y() - a) << QPointF(m.x() - a, m.y() + a * 0.6) << QPointF(m.x() + a, m.y() + a * 0.6);
    else if (n == QLatin1String("arrows") || n == QLatin1String("arrows_down")) {
        // Up and down arrows of a combo box.
        p.setPen(Qt::NoPen);
        // stateOf reads "_down" in "arrows_down" as Down, so the grey pill is drawn too and both
        // arrows are white.
        p.setBrush(n == QLatin1String("arrows_down") ? Qt::white : c);
        QPolygonF up, down;
        up << QPointF(m.x(), r.top() + 1) << QPointF(m.x() - a, m.y() - 1) << QPointF(m.x() + a, m.y() - 1);
        down << QPointF(m.x(), r.bottom() - 1) << QPointF(m.x() - a, m.y() + 1) << QPointF(m.x() + a, m.y() + 1);
        p.drawPolygon(up);
        p.drawPolygon(down);
        // Returns here because both arrows are drawn already and tri stays empty.
        return;
    } else
        tri << QPointF(m.x(), m.y() + a) << QPointF(m.x() - a, m.y() - a * 0.6) << QPointF(m.x() + a, m.y() - a * 0.6);
    p.setPen(Qt::NoPen);
    p.setBrush(c);
    p.drawPolygon(tri);
}

void drawCheck(QPainter& p, const QSize& s, const QString& name, const QColor& base)
{
    const QRectF r(QPointF(0, 0), QSizeF(s));
    const State st = stateOf(name);
    // A manifest colour replaces the default green, but Disabled always overrides both with grey.
    QColor c = base.isValid() ? base : QColor(58, 160, 62);
    if (st == State::Disabled)
        c = QColor(170, 170, 170);
    // Stroke width is a seventh of the width, at least 1.5 px.
    p.setPen(QPen(c, qMax(1.5, s.width() / 7.0), Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    QPolygonF tick;
    tick << QPointF(r.width() * 0.2, r.height() * 0.55) << QPointF(r.width() * 0.42, r.height() * 0.78)
         << QPointF(r.width() * 0.82, r.height() * 0.24);
    p.drawPolyline(tick);
}

void drawCross(QPainter& p, const QSize& s, const QString& name)
{
    const QRectF r(QPointF(0, 0), QSizeF(s));
    const State st = stateOf(name);
    // Grey fill for Normal, Hover and Down in rising darkness; Selected instead draws a white disc
    // with a blue cross.
    QColor bg = st == State::Down ? QColor(90, 90, 90) : st == State::Hover ? QColor(150, 150, 150) : QColor(190, 190, 190);
    if (st == State::Selected)
        bg = QColor(255, 255, 255);
    p.setPen(Qt::NoPen);
    p.setBrush(bg);
    p.drawEllipse(r.adjusted(0.5, 0.5, -0.5, -0.5));
    p.setPen(QPen(st == State::Selected ? QColor(0, 86, 175) : Qt::white, qMax(1.2, s.width() / 8.0), Qt::SolidLine, Qt::RoundCap));
    // The cross arms stop 30% in from each edge.
    const qreal k = r.width() * 0.3;
    p.drawLine(QPointF(k, k), QPointF(r.width() - k, r.height() - k));
    p.drawLine(QPointF(r.width() - k, k), QPointF(k, r.height() - k));
}

void drawFace(QPainter& p, const QSize& s, const QString& name)
{
    const QRectF r = QRectF(QPointF(0, 0), QSizeF(s)).adjusted(0.5, 0.5, -0.5, -0.5);
    const quint32 h = fnv1a(name);
    // Skin colours match exact, case-sensitive names; "angry" in lower case stays yellow.
    QColor skin(255, 214, 64);
    if (name == QLatin1String("Angry") || name == QLatin1String("Devil") || name == QLatin1String("Evil"))
        skin = QColor(236, 96, 60);
    else if (name == QLatin1String("Sick"))
        skin = QColor(170, 214, 110);
    else if (name == QLatin1String("Love") || name == QLatin1String("Heartbroken") || name == QLatin1String("Flower")
             || name == QLatin1String("Kiss"))
        skin = QColor(240, 110, 150);
    QRadialGradient g(r.center() - QPointF(r.width() / 5, r.height() / 5), r.width() * 0.75);
    g.setColorAt(0, skin.lighter(130));
    g.setColorAt(1, skin.darker(115));
    p.setPen(QPen(skin.darker(170), 1));
    p.setBrush(g);
    p.drawEllipse(r);
    // Eyes and a mouth that differ between the names.
    const qreal w = r.width();
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(50, 40, 30));
    // The eyes are a ninth of the width, at least 1.5 px, drawn as upright ellipses.
    const qreal eye = qMax(1.5, w / 9.0);
    p.drawEllipse(QPointF(r.left() + w * 0.35, r.top() + w * 0.38), eye / 2, eye * 0.7);
    p.drawEllipse(QPointF(r.left() + w * 0.65, r.top() + w * 0.38), eye / 2, eye * 0.7);
    p.setPen(QPen(QColor(50, 40, 30), qMax(1.0, w / 14.0), Qt::SolidLine, Qt::RoundCap));
    p.setBrush(Qt::NoBrush);
    const QRectF mouth(r.left() + w * 0.28, r.top() + w * 0.48, w * 0.44, w * 0.28);
    // For names without a set mouth, the hash chooses: a quarter of them (variant 0) get a
    // straight mouth, the rest a smile.
    const int variant = int(h % 4);
    // The frown is the upper arc from 20° to 160°, moved down; the smile is the lower arc from
    // 200° to 340°. Surprised names get an open "O".
    if (name == QLatin1String("Sad") || name == QLatin1String("Crying") || name == QLatin1String("Heartbroken"))
        p.drawArc(mouth.translated(0, w * 0.16), 20 * 16, 140 * 16);
    else if (name == QLatin1String("Surprised") || name == QLatin1String("Jawdropper") || name == QLatin1String("Afraid"))
        p.drawEllipse(QRectF(r.left() + w * 0.42, r.top() + w * 0.58, w * 0.16, w * 0.2));
    else if (variant == 0 || name == QLatin1String("Speechless"))
        p.drawLine(QPointF(r.left() + w * 0.32, r.top() + w * 0.68), QPointF(r.left() + w * 0.68, r.top() + w * 0.68));
    else
        p.drawArc(mouth, 200 * 16, 140 * 16);
}

void drawKey(QPainter& p, const QSize& s, const QString& name, const QString& text)
{
    const State st = stateOf(name);
    const QRectF r(QPointF(0, 0), QSizeF(s));
    // Down keys are dark grey with white text; Hover is lighter than the normal grey.
    QColor c = st == State::Down ? QColor(150, 150, 150) : st == State::Hover ? QColor(240, 240, 240) : QColor(226, 226, 226);
    QLinearGradient g(r.topLeft(), r.bottomLeft());
    g.setColorAt(0, c.lighter(110));
    g.setColorAt(1, c.darker(108));
    p.setPen(QPen(QColor(160, 160, 160), 1));
    p.setBrush(g);
    p.drawRoundedRect(r.adjusted(0.5, 0.5, -0.5, -0.5), 4, 4);
    // Key text starts at half the key height instead of drawText's 62%, and still shrinks to fit
    // the width.
    drawText(p, r, text, st == State::Down ? Qt::white : QColor(36, 36, 36), r.height() * 0.5);
}

void drawBubble(QPainter& p, const QSize& s, const QString& name, const QColor& colour)
{
    const QRectF r(QPointF(0, 0), QSizeF(s));
    // The outgoing bubble and its arrow piece on the right share the lighter
    // colour of the focused pieces.
    const bool focused = name.contains(QLatin1String("focused")) || name.endsWith(QLatin1Char('o'))
                         || baseName(name) == QLatin1String("bubbleright");
    // A given colour is the plain piece's; its focused piece is lighter.
    const QColor c = colour.isValid() ? (focused ? colour.lighter(135) : colour)
                                      : focused ? QColor(206, 226, 250) : QColor(236, 236, 236);
    // The outline is always a darker shade of the fill.
    p.setPen(QPen(c.darker(130), 1));
    p.setBrush(c);
    // A piece of a speech bubble: the left and right ends are rounded, the
    // middle repeats. The transcript's bubbles ("bubblei", "bubbleo") join
    // their arrow piece on one side, so they are open there: an incoming
    // bubble's arrow is on its left, an outgoing one's on its right.
    const QString piece = baseName(name);
    // The rectangle runs a full width past the left edge, so its left corners fall outside the
    // picture: the left edge is open, where the arrow piece joins, and only the right corners are
    // rounded.
    if (piece == QLatin1String("bubblei"))
        p.drawRoundedRect(r.adjusted(-r.width(), 0.5, -0.5, -0.5), 6, 6);
    else if (piece == QLatin1String("bubbleo"))
        p.drawRoundedRect(r.adjusted(0.5, 0.5, r.width(), -0.5), 6, 6);
    else if (name.contains(QLatin1String("left")))
        p.drawRoundedRect(r.adjusted(0.5, 0.5, r.width(), -0.5), 6, 6);
    else if (name.contains(QLatin1String("right")))
        p.drawRoundedRect(r.adjusted(-r.width(), 0.5, -0.5, -0.5), 6, 6);
    else if (name.contains(QLatin1String("middle"))) {
        // The middle piece has no corners: a fill with top and bottom edges only, so copies placed
        // side by side join without seams.
        p.fillRect(r.adjusted(0, 0.5, 0, -0.5), c);
        p.drawLine(QPointF(0, 0.5), QPointF(r.width(), 0.5));
        p.drawLine(QPointF(0, r.height() - 0.5), QPointF(r.width(), r.height() - 0.5));
    } else
        p.drawRoundedRect(r.adjusted(0.5, 0.5, -0.5, -0.5), 8, 8);
}

void drawDocument(QPainter& p, const QSize& s, const QString& type, const QString& folder)
{
    const QRectF r(QPointF(0, 0), QSizeF(s));
    const qreal w = r.width();
    // The folded corner is a quarter of the width, cut from the page's top-right.
    const qreal fold = w * 0.25;
    QPainterPath page;
    page.moveTo(w * 0.16, w * 0.04);
    page.lineTo(w * 0.84 - fold, w * 0.04);
    page.lineTo(w * 0.84, w * 0.04 + fold);
    page.lineTo(w * 0.84, w * 0.96);
    page.lineTo(w * 0.16, w * 0.96);
    page.closeSubpath();
    p.setPen(QPen(QColor(140, 140, 140), qMax(1.0, w / 40)));
    p.setBrush(Qt::white);
    p.drawPath(page);
    // The type label is a coloured band across the lower part of the page, wider than the page
    // itself; its colour comes from the folder name, so all documents in one folder share it.
    const QRectF label(w * 0.1, w * 0.56, w * 0.8, w * 0.26);
    p.setPen(Qt::NoPen);
    p.setBrush(colourOf(folder));
    p.drawRoundedRect(label, w * 0.04, w * 0.04);
    // The type is upper-cased and shrunk to fit: "mp3" is written "MP3".
    drawText(p, label, type.toUpper(), Qt::white);
}

void drawSpinnerFrame(QPainter& p, const QSize& s, int frame, int frames)
{
    // One spoke per frame, spread evenly round the circle from half the radius to 46% of the
    // shorter side.
    const QPointF m(s.width() / 2.0, s.height() / 2.0);
    const qreal outer = qMin(s.width(), s.height()) * 0.46;
    const qreal inner = outer * 0.5;
    for (int i = 0; i < frames; ++i) {
        const qreal angle = 2 * M_PI * i / frames;
        // age counts how many frames ago a spoke was the leading one: with 12 frames, the spoke at
        // i = frame has age 0 and the one just after it age 11.
        const int age = (frame - i + frames) % frames;
        // Alpha falls from 255 at age 0 to 255 − 11·200/12 = 72 at age 11, so a fading trail
        // follows the leading spoke round the circle.
        const int alpha = 255 - age * 200 / frames;
        p.setPen(QPen(QColor(90, 90, 90, alpha), qMax(1.5, outer / 5), Qt::SolidLine, Qt::RoundCap));
        // Angle 0 is straight up and angles increase clockwise, because y grows downwards.
        p.drawLine(m + QPointF(qSin(angle) * inner, -qCos(angle) * inner),
                   m + QPointF(qSin(angle) * outer, -qCos(angle) * outer));
    }
}

void drawTypingFrame(QPainter& p, const QSize& s, int frame, int frames)
{
    const qreal d = s.height() * 0.36;
    for (int i = 0; i < 3; ++i) {
        // One of the three dots is dark in each frame, moving left to right; frames are never
        // read.
        const bool lit = i == frame % 3;
        p.setPen(Qt::NoPen);
        p.setBrush(lit ? QColor(70, 70, 70) : QColor(180, 180, 180));
        p.drawEllipse(QRectF(s.width() * (0.2 + 0.3 * i) - d / 2, (s.height() - d) / 2, d, d));
    }
    Q_UNUSED(frames);
}

// ---------------------------------------------------------------------------
// Animation writers

quint32 crc32Of(const QByteArray& data)
{
    // The table is filled on the first call and kept in static storage for later calls.
    static quint32 table[256];
    static bool ready = false;
    if (!ready) {
        for (quint32 n = 0; n < 256; ++n) {
            quint32 c = n;
            for (int k = 0; k < 8; ++k)
                c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            table[n] = c;
        }
        ready = true;
    }
    // Starts from all ones and inverts the result, as the CRC stored in PNG chunks expects.
    quint32 c = 0xFFFFFFFFu;
    for (const char ch : data)
        c = table[(c ^ quint8(ch)) & 0xFF] ^ (c >> 8);
    return c ^ 0xFFFFFFFFu;
}

void putBE32(QByteArray& out, quint32 v)
{
    // Most significant byte first, as PNG and MNG store all integers.
    out.append(char(v >> 24)).append(char(v >> 16)).append(char(v >> 8)).append(char(v));
}

void putChunk(QByteArray& out, const char* type, const QByteArray& data)
{
    // A chunk is length, type, data and CRC; the length counts only the data, and the CRC covers
    // the type and data but not the length.
    putBE32(out, quint32(data.size()));
    QByteArray body(type, 4);
    body += data;
    out += body;
    putBE32(out, crc32Of(body));
}

// An MNG stream: one PNG data stream per frame, each frame shown for
// delayMs, the whole repeated for ever.
QByteArray mngOf(const QList<QImage>& frames, int delayMs)
{
    // The stream's fixed 8-byte signature; the explicit length keeps all eight bytes.
    QByteArray out("\x8aMNG\r\n\x1a\n", 8);
    // frames must not be empty; animationFrames always gives 3 or 12.
    const QSize s = frames.first().size();
    QByteArray mhdr;
    putBE32(mhdr, quint32(s.width()));
    putBE32(mhdr, quint32(s.height()));
    putBE32(mhdr, 1000); // ticks per second
    putBE32(mhdr, 0);    // layer count: unspecified
    putBE32(mhdr, quint32(frames.size()));
    // The play time in ticks of 1 ms: 12 frames of 80 ms give 960.
    putBE32(mhdr, quint32(frames.size() * delayMs));
    putBE32(mhdr, 0);    // simplicity profile: unspecified
    putChunk(out, "MHDR", mhdr);
    QByteArray term;
    term.append(char(3)).append(char(0)); // repeat; then show the last frame
    putBE32(term, 0);
    putBE32(term, 0x7FFFFFFF);
    putChunk(out, "TERM", term);
    // Each frame is a FRAM chunk that sets its delay, followed by that frame's PNG chunks.
    for (const QImage& frame : frames) {
        // Framing mode 3: each frame starts from a clear background.
        QByteArray fram;
        fram.append(char(3)).append(char(0)); // mode, empty name
        fram.append(char(2)).append(char(0)).append(char(0)).append(char(0)); // change the delay only
        // The delay in ticks, which at 1000 ticks per second equals milliseconds.
        putBE32(fram, quint32(delayMs));
        putChunk(out, "FRAM", fram);
        QByteArray png;
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        // Qt encodes the frame as a complete PNG file, which the loop below takes apart.
        frame.save(&buffer, "PNG");
        // Keep the chunks that describe the picture; drop the signature.
        int pos = 8;
        // Walks the PNG's chunks: each takes 12 bytes plus its data length (length, type and CRC
        // fields), starting after the 8-byte signature.
        while (pos + 12 <= png.size()) {
            const quint32 len = (quint8(png[pos]) << 24) | (quint8(png[pos + 1]) << 16)
                | (quint8(png[pos + 2]) << 8) | quint8(png[pos + 3]);
            const QByteArray type = png.mid(pos + 4, 4);
            // Only the listed chunk types are copied, each whole with its CRC; all others are
            // dropped.
            if (type == "IHDR" || type == "IDAT" || type == "IEND" || type == "PLTE" || type == "tRNS")
                out += png.mid(pos, int(len) + 12);
            pos += int(len) + 12;
        }
    }
    putChunk(out, "MEND", QByteArray());
    return out;
}

// A GIF89a animation over a fixed palette, with index 0 transparent. The
// image data uses LZW codes that never grow past 9 bits (a clear code every
// few hundred pixels), which every decoder reads.
QByteArray gifOf(const QList<QImage>& frames, int delayMs)
{
    // Index 0 is the transparent entry, then 216 colours (six levels per channel in steps of 51),
    // then 39 greys from 6 to 234 that fill the table to 256.
    QList<QRgb> palette;
    palette << qRgba(0, 0, 0, 0);
    for (int r = 0; r < 6; ++r)
        for (int g = 0; g < 6; ++g)
            for (int b = 0; b < 6; ++b)
                palette << qRgb(r * 51, g * 51, b * 51);
    for (int i = 1; palette.size() < 256; ++i)
        palette << qRgb(i * 6, i * 6, i * 6);
    const QSize s = frames.first().size();
    QByteArray out("GIF89a");
    // GIF integers are two bytes, least significant first.
    auto put16 = [&out](int v) { out.append(char(v & 0xFF)).append(char((v >> 8) & 0xFF)); };
    put16(s.width());
    put16(s.height());
    out.append(char(0xF7)).append(char(0)).append(char(0)); // global table of 256 colours
    for (const QRgb c : palette)
        out.append(char(qRed(c))).append(char(qGreen(c))).append(char(qBlue(c)));
    out.append("\x21\xFF\x0BNETSCAPE2.0\x03\x01\x00\x00\x00", 19); // loop for ever
    for (const QImage& frame : frames) {
        // GIF has no partial transparency: faint pixels are blended over
        // white, only the (nearly) empty ones stay transparent.
        const QImage argb = frame.convertToFormat(QImage::Format_ARGB32);
        QImage flat(argb.size(), QImage::Format_ARGB32);
        flat.fill(Qt::white);
        {
            QPainter p(&flat);
            p.drawImage(0, 0, argb);
        }
        // Maps the flattened frame onto the palette without its transparent entry, so each index
        // found here is one lower than its index in the file.
        const QImage indexed = flat.convertToFormat(QImage::Format_Indexed8, palette.mid(1),
                                                    Qt::ThresholdDither | Qt::AvoidDither);
        out.append("\x21\xF9\x04", 3);
        out.append(char(0x09)); // restore to background, transparent index given
        // GIF delays count hundredths of a second: 80 ms becomes 8, 300 ms becomes 30.
        put16(delayMs / 10);
        out.append(char(0)).append(char(0));
        // The image descriptor: the frame fills the whole screen at 0,0 and uses the global colour
        // table.
        out.append(char(0x2C));
        put16(0);
        put16(0);
        put16(s.width());
        put16(s.height());
        out.append(char(0));
        // With a minimum code size of 8, code 256 is clear, 257 is end, and codes start 9 bits
        // wide.
        out.append(char(8)); // minimum code size
        QByteArray data;
        quint32 bits = 0;
        int nbits = 0;
        // Packs each 9-bit code into the byte stream, least significant bit first, writing whole
        // bytes as they fill.
        auto putCode = [&](int code) {
            bits |= quint32(code) << nbits;
            nbits += 9;
            while (nbits >= 8) {
                data.append(char(bits & 0xFF));
                bits >>= 8;
                nbits -= 8;
            }
        };
        // Each pixel is written as its own literal code, so the data is not compressed.
        int run = 0;
        putCode(256);
        for (int y = 0; y < s.height(); ++y) {
            for (int x = 0; x < s.width(); ++x) {
                // Transparency comes from the unblended frame: alpha below 16 gives index 0; any
                // other pixel gets its palette index plus one.
                const int index = qAlpha(argb.pixel(x, y)) < 16 ? 0 : indexed.pixelIndex(x, y) + 1;
                putCode(index);
                // A decoder adds a table entry for each code after a clear, so 250 codes take the
                // table from 258 to about 507, below the 512 at which codes would grow to 10 bits.
                if (++run == 250) {
                    putCode(256);
                    run = 0;
                }
            }
        }
        // The end code, after which leftover bits are flushed in a last partial byte.
        putCode(257);
        if (nbits > 0)
            data.append(char(bits & 0xFF));
        // The data goes out in sub-blocks of at most 255 bytes, each preceded by its length.
        for (int i = 0; i < data.size(); i += 255) {
            const QByteArray block = data.mid(i, 255);
            out.append(char(block.size()));
            out += block;
        }
        // An empty sub-block ends the frame's data.
        out.append(char(0));
    }
    // The GIF trailer byte ends the file.
    out.append(char(0x3B));
    return out;
}

// ---------------------------------------------------------------------------
// Country list

struct Country {
    // The two capital letters from the calling-code table.
    QString code;
    QString name;
    // Digits only, as the table gives them.
    QString prefix;
    // One pair per area line: its name, and its prefixes as one comma-separated string.
    QList<QPair<QString, QString>> areas;
};

// Reads the country names from the ISO JSON and the prefixes from the calling-code table. On
// failure, error says where and why, and countries is left unchanged.
bool readCountries(const QString& isoJson, const QString& callingCodes, QList<Country>& countries, QString& error)
{
    QFile iso(isoJson);
    if (!iso.open(QIODevice::ReadOnly)) {
        error = QStringLiteral("cannot read %1").arg(isoJson);
        return false;
    }
    QHash<QString, QString> names;
    // Expects a top-level object with a "3166-1" array. Unreadable JSON gives an empty array, so
    // names stays empty and the first plain table line then fails as an unknown code.
    const QJsonArray entries = QJsonDocument::fromJson(iso.readAll()).object().value(QStringLiteral("3166-1")).toArray();
    for (const QJsonValue& v : entries) {
        const QJsonObject o = v.toObject();
        // The common name is used where one is given, otherwise the name.
        const QString name = o.contains(QStringLiteral("common_name")) ? o.value(QStringLiteral("common_name")).toString()
                                                                        : o.value(QStringLiteral("name")).toString();
        names.insert(o.value(QStringLiteral("alpha_2")).toString(), name);
    }
    QFile table(callingCodes);
    if (!table.open(QIODevice::ReadOnly | QIODevice::Text)) {
        error = QStringLiteral("cannot read %1").arg(callingCodes);
        return false;
    }
    QMap<QString, Country> byCode;
    // A country line: two capitals, a space and digits, e.g. "XY 12".
    static const QRegularExpression plain(QStringLiteral("^([A-Z]{2}) ([0-9]+)$"));
    // An area line, e.g. "XY area North: 12,34" gives area "North" with prefixes "12,34".
    static const QRegularExpression area(QStringLiteral("^([A-Z]{2}) area ([^:]*): ([0-9]+(,[0-9]+)*)$"));
    int lineNo = 0;
    while (!table.atEnd()) {
        const QString line = QString::fromUtf8(table.readLine()).trimmed();
        ++lineNo;
        // Blank lines and lines starting with '#' are skipped.
        if (line.isEmpty() || line.startsWith(QLatin1Char('#')))
            continue;
        QRegularExpressionMatch m = plain.match(line);
        if (m.hasMatch()) {
            const QString code = m.captured(1);
            // A code missing from the ISO list, or given twice, stops the whole run with the line
            // number.
            if (!names.contains(code) || byCode.contains(code)) {
                error = QStringLiteral("%1:%2: unknown or repeated code %3").arg(callingCodes).arg(lineNo).arg(code);
                return false;
            }
            byCode.insert(code, Country{code, names.value(code), m.captured(2), {}});
            continue;
        }
        m = area.match(line);
        // An area line is only accepted after its country's own line; before it, the line falls
        // through to the error below.
        if (m.hasMatch() && byCode.contains(m.captured(1))) {
            byCode[m.captured(1)].areas.append({m.captured(2).trimmed(), m.captured(3)});
            continue;
        }
        // Any other line is an error, so a typo in the table cannot go unnoticed.
        error = QStringLiteral("%1:%2: cannot read \"%3\"").arg(callingCodes).arg(lineNo).arg(line);
        return false;
    }
    // In the order of the English names.
    countries = byCode.values();
    // localeAwareCompare sorts by the collation of the process's current locale.
    std::sort(countries.begin(), countries.end(), [](const Country& a, const Country& b) {
        return QString::localeAwareCompare(a.name, b.name) < 0;
    });
    return true;
}

// Writes a ROOT element holding one Country element per country, with code, name and prefix
// attributes and Area children carrying name and prefixes, in the given order.
QByteArray countryListXml(const QList<Country>& countries)
{
    QByteArray out;
    QXmlStreamWriter w(&out);
    // Indents with two spaces, one element per line.
    w.setAutoFormatting(true);
    w.setAutoFormattingIndent(2);
    w.writeStartDocument();
    w.writeStartElement(QStringLiteral("ROOT"));
    for (const Country& c : countries) {
        w.writeStartElement(QStringLiteral("Country"));
        w.writeAttribute(QStringLiteral("code"), c.code);
        w.writeAttribute(QStringLiteral("name"), c.name);
        w.writeAttribute(QStringLiteral("prefix"), c.prefix);
        for (const auto& a : c.areas) {
            w.writeStartElement(QStringLiteral("Area"));
            w.writeAttribute(QStringLiteral("name"), a.first);
            w.writeAttribute(QStringLiteral("prefixes"), a.second);
            w.writeEndElement();
        }
        w.writeEndElement();
    }
    w.writeEndElement();
    w.writeEndDocument();
    return out;
}

// ---------------------------------------------------------------------------
// Manifest

struct Entry {
    // A single path after the braces are expanded, relative to the source and output folders and
    // used as the resource path.
    QString path;
    QString kind;
    // The raw size field, read by sizeOf.
    QString size;
    QString text;
    // Invalid when the manifest gives no colour or one QColor cannot parse; drawing functions then
    // use their own defaults.
    QColor colour;
};

// Expands the first brace group and then, recursively, the rest of the path: "a{1,2}b{x,y}" gives
// a1bx, a1by, a2bx, a2by. "{iso}" takes isoCodes, which is empty without the country tables, so
// such a path expands to nothing.
QStringList expand(const QString& pattern, const QStringList& isoCodes)
{
    const int open = pattern.indexOf(QLatin1Char('{'));
    if (open < 0)
        return {pattern};
    const int close = pattern.indexOf(QLatin1Char('}'), open);
    const QString inside = pattern.mid(open + 1, close - open - 1);
    // Values are split on commas and kept as written, spaces included.
    const QStringList values = inside == QLatin1String("iso") ? isoCodes : inside.split(QLatin1Char(','));
    QStringList out;
    for (const QString& v : values) {
        for (const QString& rest : expand(pattern.mid(close + 1), isoCodes))
            out << pattern.left(open) + v + rest;
    }
    return out;
}

// Turns a size field into pixels: "24x16" gives 24×16, and "@" takes the last number before the
// extension, so "icon-32.png" and "icon-32px.png" both give 32×32.
QSize sizeOf(const QString& spec, const QString& path)
{
    if (spec == QLatin1String("@")) {
        static const QRegularExpression last(QStringLiteral("([0-9]+)(px)?\\.[a-z]+$"));
        const QRegularExpressionMatch m = last.match(path);
        // Without a number in the name the side is 0, and main then reports the missing size.
        const int side = m.hasMatch() ? m.captured(1).toInt() : 0;
        return QSize(side, side);
    }
    const QStringList wh = spec.split(QLatin1Char('x'));
    // A malformed field gives a null QSize, which isEmpty, so main fails with "no size".
    return wh.size() == 2 ? QSize(wh[0].toInt(), wh[1].toInt()) : QSize();
}

QImage canvas(const QSize& s)
{
    // Premultiplied ARGB is QPainter's fastest target, and filling with transparent leaves
    // everything not drawn see-through.
    QImage image(s, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    return image;
}

// Draws one picture; an empty image for a kind this program does not know.
QImage draw(const Entry& e, const QSize& s)
{
    QImage image = canvas(s);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    // Every drawing reads the file name without folder or extension.
    const QString name = baseName(e.path);
    // The word a badge or document stands for: the name without its size or
    // kind ("icq-community-16", "other_logo_32", "mp3-128").
    const QString word = name.section(QRegularExpression(QStringLiteral("(-community|_logo|-icon|-[0-9])")), 0, 0);
    // The manifest text, or a label made from the name as tileLabelOf describes.
    const QString label = e.text.isEmpty() ? tileLabelOf(name) : e.text;
    if (e.kind == QLatin1String("dot")) {
        drawDot(p, s, presenceIn(name));
    } else if (e.kind == QLatin1String("presence")) {
        // "<gateway><presence>": the presence word ends the name.
        QString gateway = name;
        // The endings are tried in this order, and only a name ending in one of them is drawn; any
        // other name, including one ending in "online", gives a fully transparent picture.
        for (const char* w : {"notifiable", "offline", "unknown", "chat", "away", "dnd", "xa"}) {
            if (name.endsWith(QLatin1String(w))) {
                // The gateway is what remains once the ending is cut off: a name ending in "away"
                // passes everything before "away".
                gateway.chop(int(qstrlen(w)));
                drawPresence(p, s, gateway, QLatin1String(w));
                break;
            }
        }
    } else if (e.kind == QLatin1String("badge")) {
        drawBadge(p, s, word, colourOf(word));
    } else if (e.kind == QLatin1String("logo")) {
        // A manifest colour replaces the colour derived from the word.
        drawLogo(p, s, word, e.text, e.colour.isValid() ? e.colour : colourOf(word));
    } else if (e.kind == QLatin1String("tile")) {
        roundedTile(p, QRectF(QPointF(0, 0), QSizeF(s)), e.colour.isValid() ? e.colour : colourOf(name),
                    qMin(s.width(), s.height()) / 5.0);
        drawText(p, QRectF(QPointF(0, 0), QSizeF(s)), label, Qt::white);
    } else if (e.kind == QLatin1String("symboltile")) {
        // A tile with a white symbol for what the name stands for; the
        // first letter where no symbol does.
        const QRectF r(QPointF(0, 0), QSizeF(s));
        roundedTile(p, r, e.colour.isValid() ? e.colour : colourOf(name), qMin(s.width(), s.height()) / 5.0);
        QString symbol = name;
        // Maps some page names onto words drawSymbol knows: "preferences_general" becomes
        // "preferences_settings" (a gear), and "contact" becomes "list" (three lines).
        symbol.replace(QLatin1String("general"), QLatin1String("settings"))
            .replace(QLatin1String("advanced"), QLatin1String("settings"))
            .replace(QLatin1String("audio"), QLatin1String("volume"))
            .replace(QLatin1String("contact"), QLatin1String("list"));
        // Only the last '_' part is matched, inside an 18% margin; when no symbol matches, the
        // tile shows its label instead.
        if (!drawSymbol(p, r.adjusted(s.width() * 0.18, s.height() * 0.18, -s.width() * 0.18, -s.height() * 0.18),
                        symbol.section(QLatin1Char('_'), -1), Qt::white))
            drawText(p, r, label, Qt::white);
    } else if (e.kind == QLatin1String("flag")) {
        // The whole base name is the code written on the flag.
        drawFlag(p, s, name);
    } else if (e.kind == QLatin1String("button")) {
        drawButton(p, s, name, e.text, e.colour);
    } else if (e.kind == QLatin1String("toolbutton")) {
        drawToolButton(p, s, name, e.colour);
    } else if (e.kind == QLatin1String("glyph")) {
        drawGlyph(p, s, name, e.text);
    } else if (e.kind == QLatin1String("bar")) {
        drawBar(p, s, name, e.colour);
        if (!e.text.isEmpty())
            drawText(p, QRectF(QPointF(0, 0), QSizeF(s)), e.text, QColor(0, 90, 170), s.height() * 0.5);
    } else if (e.kind == QLatin1String("frame")) {
        drawFrame(p, s, e.colour);
    } else if (e.kind == QLatin1String("avatar")) {
        drawAvatar(p, s, false, false);
    } else if (e.kind == QLatin1String("phone")) {
        // Phone avatars are framed only when their name contains "framed"; plain avatars never
        // are.
        drawAvatar(p, s, true, name.contains(QLatin1String("framed")));
    } else if (e.kind == QLatin1String("listpreview")) {
        drawListPreview(p, s, name.contains(QLatin1String("compact")));
    } else if (e.kind == QLatin1String("signbutton")) {
        drawSignButton(p, s, name);
    } else if (e.kind == QLatin1String("pill")) {
        drawPill(p, s);
    } else if (e.kind == QLatin1String("arrow")) {
        drawArrow(p, s, name);
    } else if (e.kind == QLatin1String("check")) {
        drawCheck(p, s, name, e.colour);
    } else if (e.kind == QLatin1String("cross")) {
        drawCross(p, s, name);
    } else if (e.kind == QLatin1String("face")) {
        drawFace(p, s, name);
    } else if (e.kind == QLatin1String("key")) {
        drawKey(p, s, name, e.text);
    } else if (e.kind == QLatin1String("bubble")) {
        drawBubble(p, s, name, e.colour);
    } else if (e.kind == QLatin1String("document")) {
        // The document type is the last '-' part of the word and the label colour comes from the
        // parent folder name: "mp3-128.png" in folder "audio" gives "MP3" in the colour for
        // "audio".
        drawDocument(p, s, word.section(QLatin1Char('-'), -1), QFileInfo(e.path).dir().dirName());
    } else if (e.kind == QLatin1String("window")) {
        // A window icon: a speech balloon in the presence colour.
        const QRectF r(QPointF(0, 0), QSizeF(s));
        QPainterPath balloon;
        // The balloon body takes the top three quarters of the picture, with corner radius a
        // quarter of the width; the tail reaches down to 1 px above the bottom edge.
        balloon.addRoundedRect(r.adjusted(1, 1, -1, -s.height() * 0.25), s.width() / 4.0, s.width() / 4.0);
        QPolygonF tail;
        tail << QPointF(s.width() * 0.25, s.height() * 0.7) << QPointF(s.width() * 0.2, s.height() - 1.0)
             << QPointF(s.width() * 0.5, s.height() * 0.7);
        balloon.addPolygon(tail);
        balloon = balloon.simplified();
        // The balloon's colour is the presence word found anywhere in the name, grey when there is
        // none.
        p.setPen(QPen(presenceColour(presenceIn(name)).darker(150), 1));
        p.setBrush(presenceColour(presenceIn(name)));
        p.drawPath(balloon);
    } else if (e.kind == QLatin1String("dock")) {
        const QRectF r(QPointF(0, 0), QSizeF(s));
        roundedTile(p, r.adjusted(s.width() * 0.04, s.width() * 0.04, -s.width() * 0.04, -s.width() * 0.04),
                    colourOf(QStringLiteral("velmora")), s.width() / 5.0);
        drawText(p, r, QStringLiteral("V"), Qt::white, s.height() * 0.6);
        const QString presence = presenceIn(name);
        if (!presence.isEmpty()) {
            // The dot is two fifths of the width in whole pixels: 25 px on a 64 px icon.
            const int d = s.width() * 2 / 5;
            p.save();
            p.translate(s.width() - d, s.height() - d);
            drawDot(p, QSize(d, d), presence);
            p.restore();
        } else {
            // The badge picture: a red disc the count is drawn on.
            p.setPen(Qt::NoPen);
            p.setBrush(QColor(214, 40, 34));
            // With no presence word, a red disc fills the top-right 45% of the picture.
            p.drawEllipse(r.adjusted(s.width() * 0.55, 0, 0, -s.height() * 0.55));
        }
    } else if (e.kind == QLatin1String("empty")) {
        // Fully transparent on purpose (the empty cursor).
    } else {
        // An unknown kind gives a null image, and main stops with an error naming the kind.
        return QImage();
    }
    return image;
}

// Typing gives 3 frames at 300 ms; every other kind gives the 12-frame spinner at 80 ms. The delay
// is passed back through delayMs.
QList<QImage> animationFrames(const Entry& e, const QSize& s, int& delayMs)
{
    QList<QImage> frames;
    const bool typing = e.kind == QLatin1String("typing");
    const int count = typing ? 3 : 12;
    delayMs = typing ? 300 : 80;
    for (int i = 0; i < count; ++i) {
        QImage image = canvas(s);
        QPainter p(&image);
        p.setRenderHint(QPainter::Antialiasing);
        if (typing)
            drawTypingFrame(p, s, i, count);
        else
            drawSpinnerFrame(p, s, i, count);
        // The painter is ended before the image is stored, so each stored frame is complete.
        p.end();
        frames << image;
    }
    return frames;
}

bool writeFile(const QString& path, const QByteArray& data)
{
    // Creates any missing parent folders first.
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile existing(path);
    // When the file already holds exactly these bytes it is left alone, so its timestamp and
    // anything that depends on it stay unchanged.
    if (existing.open(QIODevice::ReadOnly) && existing.readAll() == data)
        return true; // unchanged: keep the time stamp
    existing.close();
    QSaveFile out(path);
    // QSaveFile writes to a temporary file and replaces the target only on commit, so a failed
    // write never leaves a half-written file.
    return out.open(QIODevice::WriteOnly) && out.write(data) == data.size() && out.commit();
}

QByteArray pngOf(const QImage& image)
{
    // Encodes to PNG in memory, so writeFile can compare the bytes before touching the disk.
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return png;
}

int fail(const QString& message)
{
    // Prints the message to stderr and gives main its exit code 1.
    std::fprintf(stderr, "picturegen: %s\n", qPrintable(message));
    return 1;
}

} // namespace

int main(int argc, char** argv)
{
    // Set before QGuiApplication is made, so the program runs without a display; the GUI
    // application itself is needed for fonts and text drawing.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    const QStringList args = app.arguments();
    // Program name plus five arguments, or plus seven when the country tables are given.
    if (args.size() != 6 && args.size() != 8)
        return fail(QStringLiteral("usage: picturegen <tree> <manifest> <source folder> <output folder> <qrc file> "
                                   "[<iso 3166-1 json> <calling codes>]"));
    const QString tree = args[1];
    const QString manifestPath = args[2];
    const QDir sourceDir(args[3]);
    const QDir outDir(args[4]);
    const QString qrcPath = args[5];

    QList<Country> countries;
    QStringList isoCodes;
    // Only with the two country tables are countries and isoCodes filled; without them, "{iso}"
    // expands to nothing and a countrylist entry fails.
    if (args.size() == 8) {
        QString error;
        if (!readCountries(args[6], args[7], countries, error))
            return fail(error);
        for (const Country& c : countries)
            isoCodes << c.code.toLower();
        // Sorted so that "{iso}" expands in code order, which keeps the output the same from run
        // to run.
        isoCodes.sort();
    }

    QFile manifest(manifestPath);
    if (!manifest.open(QIODevice::ReadOnly | QIODevice::Text))
        return fail(QStringLiteral("cannot read %1").arg(manifestPath));
    QList<Entry> entries;
    int lineNo = 0;
    while (!manifest.atEnd()) {
        const QString line = QString::fromUtf8(manifest.readLine()).trimmed();
        ++lineNo;
        // Blank lines and lines starting with '#' are skipped.
        if (line.isEmpty() || line.startsWith(QLatin1Char('#')))
            continue;
        // Fields are split on '|' and trimmed, so a path or text cannot contain '|'.
        const QStringList f = line.split(QLatin1Char('|'));
        // Only the path and kind are required; a missing size is caught later for kinds that need
        // one.
        if (f.size() < 2)
            return fail(QStringLiteral("%1:%2: expected \"<path> | <kind> | <size>\"").arg(manifestPath).arg(lineNo));
        for (const QString& path : expand(f[0].trimmed(), isoCodes)) {
            // Missing size and text fields come back empty from value(), and the colour stays
            // invalid unless a fifth field is given.
            Entry e{path, f[1].trimmed(), f.value(2).trimmed(), f.value(3).trimmed(), QColor()};
            if (f.size() > 4)
                e.colour = QColor(f[4].trimmed());
            entries << e;
        }
    }

    // QMap keeps the resource paths sorted, so the resource file lists them in the same order on
    // every run.
    QMap<QString, QString> files; // resource path -> file on disk
    for (const Entry& e : entries) {
        // Catches the same path listed twice, whether written out or produced by expansion.
        if (files.contains(e.path))
            return fail(QStringLiteral("%1 is listed twice").arg(e.path));
        // Source files are not copied: the resource file points rcc straight at them.
        if (e.kind == QLatin1String("file")) {
            const QString source = sourceDir.absoluteFilePath(e.path);
            if (!QFileInfo::exists(source))
                return fail(QStringLiteral("%1 does not exist").arg(source));
            files.insert(e.path, source);
            continue;
        }
        const QString target = outDir.absoluteFilePath(e.path);
        QByteArray data;
        if (e.kind == QLatin1String("countrylist")) {
            // An empty list here means the country tables were not given, since readCountries
            // fails rather than returning an empty list from a good table.
            if (countries.isEmpty())
                return fail(QStringLiteral("the country list needs the iso-codes and calling-code tables"));
            data = countryListXml(countries);
        } else {
            const QSize s = sizeOf(e.size, e.path);
            if (s.isEmpty())
                return fail(QStringLiteral("%1: no size").arg(e.path));
            // The extension alone decides whether a picture is animated; the kind only chooses
            // typing dots or the spinner.
            if (e.path.endsWith(QLatin1String(".mng")) || e.path.endsWith(QLatin1String(".gif"))) {
                // The starting value is always replaced by animationFrames.
                int delay = 100;
                const QList<QImage> frames = animationFrames(e, s, delay);
                data = e.path.endsWith(QLatin1String(".mng")) ? mngOf(frames, delay) : gifOf(frames, delay);
            } else {
                const QImage image = draw(e, s);
                if (image.isNull())
                    return fail(QStringLiteral("%1: unknown kind \"%2\"").arg(e.path, e.kind));
                data = pngOf(image);
            }
        }
        if (!writeFile(target, data))
            return fail(QStringLiteral("cannot write %1").arg(target));
        files.insert(e.path, target);
    }

    QByteArray qrc;
    QXmlStreamWriter w(&qrc);
    w.setAutoFormatting(true);
    // An RCC element with one qresource under "/", so each file is served at ":/" followed by its
    // manifest path.
    w.writeStartElement(QStringLiteral("RCC"));
    w.writeStartElement(QStringLiteral("qresource"));
    w.writeAttribute(QStringLiteral("prefix"), QStringLiteral("/"));
    for (auto it = files.cbegin(); it != files.cend(); ++it) {
        w.writeStartElement(QStringLiteral("file"));
        // The alias is the resource path, and the element text is the absolute file on disk,
        // either in the output folder or in the source folder.
        w.writeAttribute(QStringLiteral("alias"), it.key());
        w.writeCharacters(it.value());
        w.writeEndElement();
    }
    w.writeEndElement();
    w.writeEndElement();
    w.writeEndDocument();
    // The resource file also goes through writeFile, so rcc's input keeps its timestamp when
    // nothing changed.
    if (!writeFile(qrcPath, qrc))
        return fail(QStringLiteral("cannot write %1").arg(qrcPath));
    // Reports the tree name and the number of files listed in the resource file.
    std::printf("picturegen: %s tree, %lld files\n", qPrintable(tree), static_cast<long long>(files.size()));
    return 0;
}
