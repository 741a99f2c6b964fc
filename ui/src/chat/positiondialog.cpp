#include "ui/chat/positiondialog.h"

#include <QEvent>
#include <QRect>
#include <QWidget>

namespace desktop_ui {

// Records a move of a chat window's own frame (the object names of both
// chat window forms). The move itself goes on to the window.
class PositionDialog::MoveWatcher : public QObject
{
public:
    explicit MoveWatcher(PositionDialog* owner) : m_owner(owner) {}

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Move) {
            const QString name = watched->objectName();
            if (name == QLatin1String("GroupChatDialogClass") || name == QLatin1String("SimpleChatDialogClass")
                || name == QLatin1String("SimpleChatDialog")) {
                auto* widget = qobject_cast<QWidget*>(watched);
                // Our own placement moves the window to the stored point:
                // that is no move by the user.
                if (!widget || widget->geometry().topLeft() != m_owner->m_position)
                    m_owner->m_position = PositionDialog::movedMarker();
            }
        }
        return QObject::eventFilter(watched, event);
    }

private:
    PositionDialog* m_owner;
};

PositionDialog::PositionDialog() = default;

PositionDialog::~PositionDialog()
{
    delete m_watcher;
}

bool PositionDialog::isMoved(QPoint p)
{
    if (m_position.isNull())
        return false;
    return p != m_position;
}

void PositionDialog::setPosition(QPoint p)
{
    QWidget* window = getDialog();
    if (window) {
        const QRect target(p, window->geometry().size());
        window->setGeometry(target);
        if (!target.contains(window->geometry()))
            window->setGeometry(target);
    }
    m_position = p;
}

void PositionDialog::initializePosition()
{
    QWidget* window = getDialog();
    if (!window || m_watcher)
        return;
    m_watcher = new MoveWatcher(this);
    window->installEventFilter(m_watcher);
}

} // namespace desktop_ui
