/*
 * Keeps the signed-in user's header in step with the current user and handles the user's actions
 * in it. Session events drive it: on establishment it connects to the user's name, presence,
 * message and avatar signals and fills the header; at session end it drops those connections and
 * clears the header. Event filters on the header's widgets handle hover styling, open the lazily
 * built status menu on press and the profile window when the avatar is released, and cancel
 * in-place message editing on Escape. Every method checks m_view first, because the view's
 * notifyDestroying handler clears it together with the filters and connections.
 */
#include "ui/cards/linux/dcurrentcontactinformationwidgetcontroller.h"

#include "account_manager/accountmanager.h"
#include "account_manager/currentuser.h"
#include "logging/logmanager.h"
#include "object_library/availabilitydata.h"
#include "session_manager/sessionmanager.h"
#include "shared_holders/avatarbase.h"
#include "ui/cards/dynamiccurrentcontactinformationwidget.h"
#include "ui/shell/openwindowscontroller.h"
#include "ui/toolkit/avatarwidget.h"
#include "ui/toolkit/displaytoolkit.h"
#include "ui/toolkit/imagegenerator.h"

#include <QAction>
#include <QApplication>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QPushButton>
#include <QStyle>

namespace desktop_ui {

namespace {

std::shared_ptr<account_manager::CurrentUser> currentUser()
{
    return account_manager::AccountManager::getInstance()->getCurrentUser();
}

void restyleCurrentContactWidget(QWidget* widget)
{
    widget->style()->unpolish(widget);
    widget->style()->polish(widget);
    widget->update();
}

} // namespace

DCurrentContactInformationWidgetController::DCurrentContactInformationWidgetController(
    DynamicCurrentContactInformationWidget* view, QWidget* owner)
    : m_owner(owner)
    , m_view(view)
{
    LOG_ENTRY(MEMORY) << "DCurrentContactInformationWidgetController()";
    // Without a view, the controller has no parent, filters or connections, and the m_view checks
    // make every later call do nothing.
    if (!view)
        return;
    setParent(view);
    // The controller is a child of the header and outlives its upper
    // layers: it lets go of them before they go.
    connect(view, &DynamicCurrentContactInformationWidget::notifyDestroying, this, [this] {
        if (!m_view)
            return;
        for (QObject* watched : {static_cast<QObject*>(m_view->avatarwidget), static_cast<QObject*>(m_view->btnStatus),
                                 static_cast<QObject*>(m_view->labelPersonalMessage),
                                 static_cast<QObject*>(m_view->personalMessageLineEdit), static_cast<QObject*>(m_view.data())})
            watched->removeEventFilter(this);
        disconnect(m_view->personalMessageLineEdit, nullptr, this, nullptr);
        disconnect(m_view->labelPersonalMessage, nullptr, this, nullptr);
        DisconnectCurrentUserSignals();
        m_view = nullptr;
    });
    // The initial fitting width is the view's own width until setAvailableWidth is called.
    m_availableWidth = view->width();
    view->personalMessageLineEdit->installEventFilter(this);
    view->personalMessageLineEdit->setAttribute(Qt::WA_MacShowFocusRect, false);
    // The line edit is shown only while the personal message is being edited.
    view->personalMessageLineEdit->hide();
    ConnectWidgetSignals();
}

DCurrentContactInformationWidgetController::~DCurrentContactInformationWidgetController()
{
    LOG_ENTRY(MEMORY) << "~DCurrentContactInformationWidgetController()";
    DisconnectCurrentUserSignals();
    // The menu is a child of the view. If the view has already deleted it, the QPointer is null
    // and nothing is deleted twice.
    delete m_statusMenu.data();
}

void DCurrentContactInformationWidgetController::ConnectWidgetSignals()
{
    connect(m_view->labelPersonalMessage, &QPushButton::clicked, this,
            &DCurrentContactInformationWidgetController::onPersonalMessageClicked);
    connect(m_view->personalMessageLineEdit, &QLineEdit::editingFinished, this,
            &DCurrentContactInformationWidgetController::personalMessageEditFinished);
    m_view->avatarwidget->installEventFilter(this);
    m_view->btnStatus->installEventFilter(this);
    m_view->labelPersonalMessage->installEventFilter(this);
    // The view itself is filtered too, so its filter can be removed along with the others in the
    // notifyDestroying handler.
    m_view->installEventFilter(this);
}

void DCurrentContactInformationWidgetController::DisconnectCurrentUserSignals()
{
    for (const auto& connection : std::as_const(m_userConnections))
        disconnect(connection);
    // Each stored connection is cut and the list emptied, so calling this again, as the destructor
    // does, is harmless.
    m_userConnections.clear();
}

void DCurrentContactInformationWidgetController::ConnectCurrentUserSignals()
{
    // One set of connections per session, whatever the number of
    // establishments.
    DisconnectCurrentUserSignals();
    const auto user = currentUser();
    if (!user)
        return;
    m_userConnections << connect(user.get(), &shared::ContactBase::notifyNameUpdated, this,
                                 &DCurrentContactInformationWidgetController::onContactUpdated);
    // Name, personal message and presence changes all trigger a full refresh through
    // onContactUpdated.
    m_userConnections << connect(user.get(), &account_manager::CurrentUser::notifyPersonalMessageUpdated, this,
                                 &DCurrentContactInformationWidgetController::onContactUpdated);
    m_userConnections << connect(user.get(), &shared::ContactBase::notifyPresenceUpdated, this,
                                 &DCurrentContactInformationWidgetController::onContactUpdated);
    // An avatar object is hooked up only if the user has one at the time of connecting.
    if (const auto avatar = user->getAvatar())
        m_userConnections << connect(avatar.get(), &shared::AvatarBase::notifyAvatarDataChanged, this,
                                     &DCurrentContactInformationWidgetController::onAvatarDataChanged);
}

void DCurrentContactInformationWidgetController::onEstablished()
{
    ConnectCurrentUserSignals();
    SetWidgetData();
}

void DCurrentContactInformationWidgetController::onSessionEnded(error_codes::SessionEndedCause)
{
    DisconnectCurrentUserSignals();
    ClearWidgetData();
}

void DCurrentContactInformationWidgetController::onSignInError(error_codes::SignInError)
{
}

void DCurrentContactInformationWidgetController::onContactUpdated()
{
    SetWidgetData();
}

void DCurrentContactInformationWidgetController::SetWidgetData()
{
    const auto user = currentUser();
    if (!user || !m_view)
        return;
    // Texts first, then the status menu and button, then the picture.
    updateTextSize();
    populateShowStatusComboBox();
    const auto avatar = user->getAvatar();
    QByteArray data = avatar && avatar->getAvatar() ? avatar->getData() : QByteArray();
    // An account without a picture shows the default one, not the picture
    // of the account signed in before.
    if (data.isEmpty())
        data = shared::AvatarBase::getDefaultAvatarData();
    onAvatarDataChanged(data);
}

void DCurrentContactInformationWidgetController::ClearWidgetData()
{
    if (!m_view)
        return;
    m_view->labelPersonalMessage->setText(QString());
    m_view->labelDisplayName->setText(QString());
    setBtnStatusText(QString());
    m_view->avatarwidget->setPixmap(QPixmap(), AvatarWidget::defaultGateway);
}

void DCurrentContactInformationWidgetController::updateTextSize()
{
    // The m_fitting flag keeps a call that arrives while the texts are being set and resized from
    // starting a second fit.
    if (!m_view || m_fitting)
        return;
    m_fitting = true;
    QString name;
    QString message;
    if (const auto user = currentUser()) {
        name = user->getName();
        message = user->getPersonalMessage();
    }
    setText(name, m_view->labelDisplayName);
    // A message that is only whitespace shows the placeholder. For example, "   " shows the prompt
    // to enter a personal message.
    if (message.trimmed().isEmpty())
        message = QCoreApplication::translate("DynamicCurrentContactInformationWidgetClass", "Enter personal message");
    setText(message, m_view->labelPersonalMessage);
    m_fitting = false;
}

void DCurrentContactInformationWidgetController::setText(const QString& text, QWidget* widget)
{
    if (!widget || !m_view)
        return;
    // The width left is the available width minus the widget's x position in the view and 17
    // pixels. For example, an available width of 300 with the label at x 64 leaves 219 pixels; a
    // negative result becomes 0.
    const int width = qMax(0, m_availableWidth - widget->mapTo(m_view.data(), QPoint(0, 0)).x() - 17);
    QString shown = DisplayToolKit::getInstance()->elidedText(text, width, widget->font());
    if (auto* button = qobject_cast<QPushButton*>(widget)) {
        // A button reads a single "&" as the mark of its shortcut key.
        shown.replace(QLatin1Char('&'), QLatin1String("&&"));
        button->setText(shown);
    } else if (auto* label = qobject_cast<QLabel*>(widget)) {
        label->setText(shown);
    }
    // Setting both limits pins the widget to the computed width, so the layout can't widen it past
    // the elided text.
    widget->setMinimumWidth(width);
    widget->setMaximumWidth(width);
}

void DCurrentContactInformationWidgetController::populateShowStatusComboBox()
{
    const auto user = currentUser();
    if (!user || !m_view)
        return;
    // The menu is built only once and reused. Each later call just updates the checkmarks and the
    // button.
    if (!m_statusMenu) {
        m_statusMenu = new QMenu(m_view);
        m_statusMenu->setObjectName(QStringLiteral("statusMenu"));
        QFont font = m_statusMenu->font();
        font.setCapitalization(QFont::Capitalize);
        m_statusMenu->setFont(font);
        for (const auto status : {object_library::STATUS_CHAT, object_library::STATUS_AWAY, object_library::STATUS_DND,
                                  object_library::STATUS_OFFLINE}) {
            const QString text = object_library::PresenceStatusEnum(status).getDescription();
            QAction* action = m_statusMenu->addAction(
                QIcon(ImageGenerator::getInstance()->GetPresenceCirclePixmap(text.toLower(), 8)),
                QCoreApplication::translate("MyPresenceStatus", text.toUtf8().constData()));
            // The data holds the untranslated description. Checks here and the choice in
            // onStatusChangeTriggered compare against it, not against the translated text.
            action->setData(text);
            action->setCheckable(true);
        }
        m_statusMenu->addSeparator();
        QAction* signOut = m_statusMenu->addAction(
            QCoreApplication::translate("DynamicCurrentContactInformationWidgetClass", "Sign Out"));
        // Its data is lower-cased in onStatusChangeTriggered and then matches "sign out". It isn't
        // checkable, so the check loop below skips it.
        signOut->setData(QStringLiteral("Sign out"));
        connect(m_statusMenu.data(), &QMenu::triggered, this,
                &DCurrentContactInformationWidgetController::onStatusChangeTriggered);
    }
    const QString status = user->getPresenceStatus().getDescription();
    // For the "xa" status, the checkmarks and button are left as they were. Otherwise, only the
    // action whose data matches the status exactly is checked and shown on the button.
    if (status != QLatin1String("xa")) {
        for (QAction* action : m_statusMenu->actions()) {
            if (!action->isCheckable())
                continue;
            const bool current = action->data().toString() == status;
            action->setChecked(current);
            if (current)
                setBtnStatus(action);
        }
    }
    m_view->btnStatus->setMenu(m_statusMenu);
}

void DCurrentContactInformationWidgetController::setBtnStatus(QAction* action)
{
    if (!action || !m_view)
        return;
    m_view->btnStatus->setIcon(action->icon());
    setBtnStatusText(action->text());
}

void DCurrentContactInformationWidgetController::setBtnStatusText(const QString& text)
{
    if (!m_view)
        return;
    QPushButton* button = m_view->btnStatus;
    // The minimum width is the text's width plus 24 pixels. For example, a status text 40 pixels
    // wide gives 64.
    button->setMinimumWidth(QFontMetrics(button->font()).horizontalAdvance(text) + 24);
    button->setText(text);
}

void DCurrentContactInformationWidgetController::onStatusButtonClicked()
{
    if (!m_statusMenu || !m_view)
        return;
    // The menu runs a nested event loop; the controller can be destroyed during it, for example by
    // a sign-out.
    QPointer<DCurrentContactInformationWidgetController> self(this);
    // The menu opens 2 pixels inside the button's top-left corner.
    const QPoint at = m_view->btnStatus->mapToGlobal(QPoint(2, 2));
    m_statusMenu->exec(at);
    if (!self)
        return;
}

void DCurrentContactInformationWidgetController::onStatusChangeTriggered(QAction* action)
{
    if (!action)
        return;
    const QString chosen = action->data().toString().toLower();
    if (chosen == QLatin1String("sign out")) {
        session_manager::SessionManager::getInstance()->signOut();
        return;
    }
    // A description with no matching status is ignored, so only the four menu statuses can be set.
    const auto status = object_library::PresenceStatusEnum::GetEnumFromDescription(chosen);
    if (status.getValue() == object_library::STATUS_UNKNOWN)
        return;
    const auto user = currentUser();
    if (!user)
        return;
    user->setPresenceStatus(status);
    // The button is updated right away rather than waiting for the presence signal.
    setBtnStatus(action);
}

void DCurrentContactInformationWidgetController::onPersonalMessageClicked()
{
    const auto user = currentUser();
    if (!user || !m_view)
        return;
    QLineEdit* edit = m_view->personalMessageLineEdit;
    // The edit starts from the stored message, not the label's elided, "&"-doubled or placeholder
    // text.
    edit->setText(user->getPersonalMessage());
    m_view->labelPersonalMessage->hide();
    // The edit stretches from the label's left edge to 2 pixels short of the view's right edge.
    edit->setMinimumWidth(qMax(0, m_view->width() - m_view->labelPersonalMessage->x() - 2));
    edit->show();
    // The whole text is selected, so typing replaces it.
    edit->selectAll();
    edit->setFocus();
}

void DCurrentContactInformationWidgetController::personalMessageEditFinished()
{
    // QLineEdit also signals editingFinished when it loses focus, which also happens when it is
    // hidden. With the edit already hidden, for example after Escape, that second signal stores
    // nothing.
    if (!m_view || m_view->personalMessageLineEdit->isHidden())
        return;
    QLineEdit* edit = m_view->personalMessageLineEdit;
    edit->hide();
    m_view->labelPersonalMessage->show();
    m_view->updateGeometry();
    const auto user = currentUser();
    if (!user)
        return;
    // Compared with the stored message, not with the label, whose text may
    // be elided, have its "&" doubled or be the placeholder.
    // The edit holds at most its maximum length of a longer stored message.
    const QString text = edit->text();
    const QString stored = user->getPersonalMessage();
    // For example, with a 120-character stored message and a maximum length of 96, an untouched
    // edit holds the first 96 characters. That counts as unchanged, so the stored message is not
    // cut short.
    if (text == stored || (edit->maxLength() < stored.size() && text == stored.left(edit->maxLength())))
        return;
    user->setPersonalMessage(text);
    user->save();
    // Refits the label to the new message.
    updateTextSize();
}

void DCurrentContactInformationWidgetController::onAvatarDataChanged(QByteArray data)
{
    if (!m_view)
        return;
    QPixmap picture;
    picture.loadFromData(data);
    // Data that does not decode to a picture leaves the current one in place.
    if (picture.isNull())
        return;
    const auto user = currentUser();
    // The presence description goes along with the picture, and the default gateway is used when
    // there is no user.
    m_view->avatarwidget->setPixmap(picture, user ? user->getPresenceStatus().getDescription()
                                                  : AvatarWidget::defaultGateway);
    m_view->avatarwidget->repaint();
}

bool DCurrentContactInformationWidgetController::eventFilter(QObject* watched, QEvent* event)
{
    if (!m_view)
        return QObject::eventFilter(watched, event);
    auto* widget = qobject_cast<QWidget*>(watched);
    switch (event->type()) {
    case QEvent::Enter:
        if (widget && (widget == m_view->labelPersonalMessage || widget == m_view->btnStatus)
            && widget->rect().contains(widget->mapFromGlobal(QCursor::pos()))) {
            widget->setProperty("hovered", true);
            restyleCurrentContactWidget(widget);
        }
        break;
    case QEvent::Leave:
        if (widget == m_view->labelPersonalMessage || widget == m_view->btnStatus) {
            widget->setProperty("hovered", false);
            restyleCurrentContactWidget(widget);
            // Leaving the status button repaints the whole strip, not only the button.
            if (widget == m_view->btnStatus)
                m_view->repaint();
        }
        break;
    case QEvent::MouseButtonPress:
        if (watched->objectName() == QLatin1String("btnStatus")
            && static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
            onStatusButtonClicked();
            // Consuming the press keeps QPushButton from opening its attached menu by itself, so
            // only onStatusButtonClicked shows it.
            return true;
        }
        break;
    case QEvent::MouseButtonRelease:
        // The profile opens when the mouse button is released over the avatar, and the event is
        // consumed.
        if (watched->objectName() == QLatin1String("avatarwidget")
            && static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
            OpenWindowsController::getInstance()->OpenCurrentUserProfileWindow();
            return true;
        }
        break;
    case QEvent::KeyPress:
        // Widgets are told apart by the object names set in setupUi.
        if (watched->objectName() == QLatin1String("personalMessageLineEdit")
            && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) {
            if (const auto user = currentUser()) {
                // Back to the stored message: the editing ends without
                // storing anything.
                QLineEdit* edit = m_view->personalMessageLineEdit;
                edit->setText(user->getPersonalMessage());
                edit->hide();
                m_view->labelPersonalMessage->show();
                m_view->updateGeometry();
                // Moving focus away makes the hidden edit send editingFinished, which finds it
                // hidden and stores nothing. The key is not consumed, so the edit still receives
                // it.
                m_view->setFocus();
            }
        }
        break;
    default:
        break;
    }
    return QObject::eventFilter(watched, event);
}

} // namespace desktop_ui
