// Helpers of the chat-tab tests: short intervals for the blink, the
// hover and the slide; a recorder of a widget's property changes; the
// answer to the close confirmation; pages and windows to put in tabs.
#pragma once

#include <QApplication>
#include <QCheckBox>
#include <QElapsedTimer>
#include <QEvent>
#include <QLabel>
#include <QObject>
#include <QPointer>
#include <QPushButton>
#include <QStringList>
#include <QTimer>
#include <QVariant>
#include <QWidget>

#include <functional>

#include "ui/chat/notification.h"
#include "ui/chat/prettytab.h"
#include "ui/chat/prettytabbar.h"
#include "ui/toolkit/confirmclosedialog.h"

namespace tabs_test {

// The blink step, the hover time and the slide while it lives; the shipped
// intervals come back when it goes.
class ShortIntervals
{
public:
    static constexpr int kStep = 40;
    static constexpr int kHover = 60;
    static constexpr int kSlide = 60;

    ShortIntervals()
    {
        desktop_ui::Notification::setStepInterval(kStep);
        desktop_ui::PrettyTab::setHoverDelay(kHover);
        desktop_ui::PrettyTabBar::setAnimationDuration(kSlide);
    }
    ~ShortIntervals()
    {
        desktop_ui::Notification::setStepInterval(desktop_ui::Notification::NOTIFICATION_TIME);
        desktop_ui::PrettyTab::setHoverDelay(desktop_ui::PrettyTab::HOVER_TIME);
        desktop_ui::PrettyTabBar::setAnimationDuration(desktop_ui::PrettyTabBar::ANIMATION_DURATION);
    }
    ShortIntervals(const ShortIntervals&) = delete;
    ShortIntervals& operator=(const ShortIntervals&) = delete;
};

// Every value a dynamic property of a widget takes, in order, with the
// time it was set.
class PropertyRecorder : public QObject
{
public:
    PropertyRecorder(QObject* watched, const char* name)
        : m_watched(watched)
        , m_name(name)
    {
        m_clock.start();
        watched->installEventFilter(this);
    }

    QStringList values() const { return m_values; }
    QList<qint64> times() const { return m_times; }
    QString current() const { return m_watched ? m_watched->property(m_name.constData()).toString() : QString(); }
    void clear()
    {
        m_values.clear();
        m_times.clear();
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched == m_watched && event->type() == QEvent::DynamicPropertyChange
            && static_cast<QDynamicPropertyChangeEvent*>(event)->propertyName() == m_name) {
            m_values.append(watched->property(m_name.constData()).toString());
            m_times.append(m_clock.elapsed());
        }
        return false;
    }

private:
    QPointer<QObject> m_watched;
    QByteArray m_name;
    QStringList m_values;
    QList<qint64> m_times;
    QElapsedTimer m_clock;
};

// The shown close confirmation, if any.
inline desktop_ui::ConfirmCloseDialog* shownConfirmation()
{
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        auto* dialog = qobject_cast<desktop_ui::ConfirmCloseDialog*>(widget);
        if (dialog && dialog->isVisible())
            return dialog;
    }
    return nullptr;
}

// Answers the close confirmation whenever one shows while it lives, and
// counts how often it was asked and what it said.
class ConfirmationAnswerer : public QObject
{
public:
    enum Answer { Cancel, CloseAll };

    explicit ConfirmationAnswerer(Answer answer, bool tickDoNotAsk = false)
        : m_answer(answer)
        , m_tick(tickDoNotAsk)
    {
        m_poll.setInterval(10);
        QObject::connect(&m_poll, &QTimer::timeout, this, [this] { answerIfShown(); });
        m_poll.start();
    }

    int timesAsked() const { return m_asked; }
    QString message() const { return m_message; }
    QString checkBoxText() const { return m_checkBoxText; }

private:
    void answerIfShown()
    {
        desktop_ui::ConfirmCloseDialog* dialog = shownConfirmation();
        if (!dialog || dialog == m_answered)
            return;
        m_answered = dialog;
        ++m_asked;
        m_message = dialog->lblMessage->text();
        m_checkBoxText = dialog->chkBoxDoNotAskAgain->text();
        dialog->chkBoxDoNotAskAgain->setChecked(m_tick);
        (m_answer == CloseAll ? dialog->btnCloseAll : dialog->btnCancel)->click();
    }

    Answer m_answer;
    bool m_tick;
    int m_asked = 0;
    QString m_message;
    QString m_checkBoxText;
    QPointer<QWidget> m_answered;
    QTimer m_poll;
};

// A page that says whose it is.
inline QLabel* makePage(const QString& name)
{
    auto* page = new QLabel(name);
    page->setObjectName(name);
    page->setMinimumSize(100, 60);
    return page;
}

// The data strings of a bar's entries, in order.
inline QStringList barOrder(const desktop_ui::PrettyTabBar& bar)
{
    QStringList order;
    for (int i = 0; i < bar.count(); ++i)
        order << bar.getTabData(i);
    return order;
}

// The tabs of a bar that are marked selected.
inline QStringList selectedTabs(const desktop_ui::PrettyTabBar& bar)
{
    QStringList selected;
    for (int i = 0; i < bar.count(); ++i) {
        if (bar.getTabAt(i)->frmContainer->property("selected").toBool())
            selected << bar.getTabData(i);
    }
    return selected;
}

} // namespace tabs_test
