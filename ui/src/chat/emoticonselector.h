// The emoticon picker: a grid of the 25 emoticon pictures that drops down
// from the chat panel's emoticon button. A press on a picture hands its
// keystroke (":)", ":-#" ...) to whoever listens; the panel puts it at the
// input box's cursor, and the transcript's markup turns it back into the
// same picture.
#pragma once

#include <QLabel>
#include <QList>
#include <QString>
#include <QWidget>
#include <QWidgetAction>

class QMouseEvent;

namespace desktop_ui {

// One picture of the grid, holding its keystroke.
class EmoticonSelectorLabel : public QLabel
{
    Q_OBJECT
public:
    EmoticonSelectorLabel(QWidget* parent, const QString& keystroke);

    QString keystroke() const { return m_keystroke; }

Q_SIGNALS:
    void clicked(QString keystroke);

protected:
    void mousePressEvent(QMouseEvent* event) override;

private:
    QString m_keystroke;
};

class EmoticonSelectorWidget : public QWidget
{
    Q_OBJECT
public:
    // One entry of the picker: the picture's resource path, the keystroke
    // and the tool tip.
    struct EmoticonTriplet
    {
        QString picturePath;
        QString keystroke;
        QString tooltip;
    };

    explicit EmoticonSelectorWidget(QWidget* parent = nullptr);

    // The 25 entries in grid order, row by row, their tool tips translated.
    static QList<EmoticonTriplet> entries();
    static const int COLUMNS = 5;

    // Lays the entries out row by row, `columns` to a row.
    void initialize(const QList<EmoticonTriplet>& entries, int columns);
    EmoticonSelectorLabel* createEmoticonButton(const QString& picturePath, const QString& keystroke,
                                                const QString& tooltip);

Q_SIGNALS:
    void notifyEmoticonSelected(QString keystroke);

public Q_SLOTS:
    void on_emoticonClicked(QString keystroke);
};

// The picker as a menu action: every menu that shows it gets a grid of its
// own.
class EmoticonSelectorAction : public QWidgetAction
{
    Q_OBJECT
public:
    explicit EmoticonSelectorAction(QWidget* parent);

Q_SIGNALS:
    void notifyEmoticonSelected(QString keystroke);

public Q_SLOTS:
    void on_widgetEmoticonSelected(QString keystroke);

protected:
    QWidget* createWidget(QWidget* parent) override;
    void deleteWidget(QWidget* widget) override;
};

} // namespace desktop_ui
