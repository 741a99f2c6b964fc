/*
 * Builds the emoticon picker from a fixed table of tool tips, keystrokes and optional picture
 * names. entries() turns each row into a resource path, a keystroke and a translated tool tip, and
 * initialize lays these out as clickable labels in a grid. A press on a label travels as its
 * keystroke from EmoticonSelectorLabel to EmoticonSelectorWidget and, inside a menu, on to
 * EmoticonSelectorAction.
 */
#include "ui/chat/emoticonselector.h"

#include <QCoreApplication>
#include <QGridLayout>
#include <QMouseEvent>
#include <QPixmap>

namespace desktop_ui {

namespace {

// One row of the table. The tool tip is the untranslated source text and is translated only when
// entries() runs.
struct Entry
{
    const char* tooltip;
    const char* keystroke;
    // The picture's name where it is not the tool tip's source text.
    const char* picture;
};

// The order here is the grid order, row by row.
const Entry kEntries[] = {
    {QT_TRANSLATE_NOOP("EmoticonSelectorWidget", "Smile"), ":)", nullptr},
    {QT_TRANSLATE_NOOP("EmoticonSelectorWidget", "Laugh"), ":D", nullptr},
    {QT_TRANSLATE_NOOP("EmoticonSelectorWidget", "Tongue"), ":P", nullptr},
    {QT_TRANSLATE_NOOP("EmoticonSelectorWidget", "Wink"), ";)", nullptr},
    {QT_TRANSLATE_NOOP("EmoticonSelectorWidget", "Speechless"), ":|", nullptr},
    {QT_TRANSLATE_NOOP("EmoticonSelectorWidget", "Surprised"), ":O", nullptr},
    {QT_TRANSLATE_NOOP("EmoticonSelectorWidget", "Confused"), ":S", nullptr},
    {QT_TRANSLATE_NOOP("EmoticonSelectorWidget", "Angry"), ":@", nullptr},
    {QT_TRANSLATE_NOOP("EmoticonSelectorWidget", "Evil"), ">)", nullptr},
    {QT_TRANSLATE_NOOP("EmoticonSelectorWidget", "Sad"), ":(", nullptr},
    {QT_TRANSLATE_NOOP("EmoticonSelectorWidget", "Crying"), ":'(", nullptr},
    {QT_TRANSLATE_NOOP("EmoticonSelectorWidget", "Kiss"), ":x", nullptr},
    {QT_TRANSLATE_NOOP("EmoticonSelectorWidget", "Devil"), "(6)", nullptr},
    {QT_TRANSLATE_NOOP("EmoticonSelectorWidget", "Angel"), "(a)", nullptr},
    {QT_TRANSLATE_NOOP("EmoticonSelectorWidget", "Tired"), "(:|", nullptr},
    {QT_TRANSLATE_NOOP("EmoticonSelectorWidget", "Sick"), ":-&", nullptr},
    {QT_TRANSLATE_NOOP("EmoticonSelectorWidget", "Love"), "(l)", nullptr},
    {QT_TRANSLATE_NOOP("EmoticonSelectorWidget", "Heartbroken"), "(u)", nullptr},
    {QT_TRANSLATE_NOOP("EmoticonSelectorWidget", "Don't tell"), ":-#", "DontTell"},
    {QT_TRANSLATE_NOOP("EmoticonSelectorWidget", "Sweat"), "#:-S", nullptr},
    {QT_TRANSLATE_NOOP("EmoticonSelectorWidget", "Blushing"), ":$", nullptr},
    {QT_TRANSLATE_NOOP("EmoticonSelectorWidget", "Flower"), "(f)", nullptr},
    {QT_TRANSLATE_NOOP("EmoticonSelectorWidget", "Sleeping"), "I-)", nullptr},
    {QT_TRANSLATE_NOOP("EmoticonSelectorWidget", "Afraid"), ":-SS", nullptr},
    {QT_TRANSLATE_NOOP("EmoticonSelectorWidget", "Jaw dropping"), "8[]", "Jawdropper"},
};

} // namespace

EmoticonSelectorLabel::EmoticonSelectorLabel(QWidget* parent, const QString& keystroke)
    : QLabel(parent)
    , m_keystroke(keystroke)
{
}

void EmoticonSelectorLabel::mousePressEvent(QMouseEvent* event)
{
    // Emits on the press, before the base class sees the event, so the keystroke goes out without
    // waiting for a release.
    Q_EMIT clicked(m_keystroke);
    QLabel::mousePressEvent(event);
}

EmoticonSelectorWidget::EmoticonSelectorWidget(QWidget* parent)
    : QWidget(parent)
{
    initialize(entries(), COLUMNS);
}

QList<EmoticonSelectorWidget::EmoticonTriplet> EmoticonSelectorWidget::entries()
{
    QList<EmoticonTriplet> list;
    for (const Entry& entry : kEntries) {
        // An entry without its own picture name uses its tool tip source text: Smile gives
        // :/chat/emoticons/Smile.png, while Don't tell uses DontTell.
        const QString picture = QString::fromLatin1(entry.picture ? entry.picture : entry.tooltip);
        list.append({QStringLiteral(":/chat/emoticons/") + picture + QStringLiteral(".png"),
                     QString::fromLatin1(entry.keystroke),
                     QCoreApplication::translate("EmoticonSelectorWidget", entry.tooltip)});
    }
    return list;
}

void EmoticonSelectorWidget::initialize(const QList<EmoticonTriplet>& entries, int columns)
{
    // A picker dropped from an inactive window still explains its pictures.
    setAttribute(Qt::WA_AlwaysShowToolTips);
    auto* grid = new QGridLayout(this);
    grid->setHorizontalSpacing(6);
    grid->setContentsMargins(0, 0, 0, 0);
    // At least one column, so the division below can never be by zero.
    columns = qMax(1, columns);
    for (int i = 0; i < entries.size(); ++i) {
        const EmoticonTriplet& entry = entries.at(i);
        // Entry i goes to row i / columns and column i % columns. With 5 columns, entry 7 lands in
        // row 1, column 2, and 25 entries fill five rows.
        grid->addWidget(createEmoticonButton(entry.picturePath, entry.keystroke, entry.tooltip), i / columns,
                        i % columns);
    }
}

EmoticonSelectorLabel* EmoticonSelectorWidget::createEmoticonButton(const QString& picturePath,
                                                                    const QString& keystroke, const QString& tooltip)
{
    // The label is a child of the picker, so it is deleted with the picker.
    auto* label = new EmoticonSelectorLabel(this, keystroke);
    label->setPixmap(QPixmap(picturePath));
    label->setToolTip(tooltip);
    label->setCursor(Qt::PointingHandCursor);
    connect(label, &EmoticonSelectorLabel::clicked, this, &EmoticonSelectorWidget::on_emoticonClicked);
    return label;
}

void EmoticonSelectorWidget::on_emoticonClicked(QString keystroke)
{
    Q_EMIT notifyEmoticonSelected(keystroke);
}

EmoticonSelectorAction::EmoticonSelectorAction(QWidget* parent)
    : QWidgetAction(parent)
{
}

QWidget* EmoticonSelectorAction::createWidget(QWidget* parent)
{
    // Each call makes a fresh grid for the menu that asks and wires it to this action's relay.
    auto* widget = new EmoticonSelectorWidget(parent);
    connect(widget, &EmoticonSelectorWidget::notifyEmoticonSelected, this,
            &EmoticonSelectorAction::on_widgetEmoticonSelected);
    return widget;
}

void EmoticonSelectorAction::deleteWidget(QWidget* widget)
{
    if (!widget)
        return;
    // Hidden at once but deleted later from the event loop, so a widget still handling its own
    // event is not destroyed while inside it.
    widget->hide();
    widget->deleteLater();
}

void EmoticonSelectorAction::on_widgetEmoticonSelected(QString keystroke)
{
    Q_EMIT notifyEmoticonSelected(keystroke);
    // triggered follows the keystroke, so anything listening to the action's triggered signal
    // hears of the choice after the keystroke has gone out.
    Q_EMIT triggered(false);
}

} // namespace desktop_ui
