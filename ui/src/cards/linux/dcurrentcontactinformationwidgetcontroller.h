// Fills the own-status header from the signed-in user and follows the
// session: the name, the status button and its menu (presence and Sign
// Out), the personal message edited in place, and the picture, whose click
// opens the user's own profile.
#pragma once

#include "ui/toolkit/sessionmanagerlistener.h"

#include <QByteArray>
#include <QList>
#include <QMetaObject>
#include <QMenu>
#include <QPointer>

class QAction;
class QMenu;

namespace desktop_ui {

class DynamicCurrentContactInformationWidget;

class DCurrentContactInformationWidgetController : public SessionManagerListener
{
    Q_OBJECT
public:
    // A child of the view, so that it lives as long as the header.
    DCurrentContactInformationWidgetController(DynamicCurrentContactInformationWidget* view, QWidget* owner);
    ~DCurrentContactInformationWidgetController() override;

    void setAvailableWidth(int width) { m_availableWidth = width; }
    int availableWidth() const { return m_availableWidth; }
    // Fits the name and the personal message into the available width.
    void updateTextSize();
    QMenu* statusMenu() const { return m_statusMenu; }

public Q_SLOTS:
    void onStatusButtonClicked();
    void onStatusChangeTriggered(QAction* action);
    void onContactUpdated();
    void onEstablished() override;
    void onSessionEnded(error_codes::SessionEndedCause cause) override;
    void onSignInError(error_codes::SignInError error) override;
    void onPersonalMessageClicked();
    void personalMessageEditFinished();
    void onAvatarDataChanged(QByteArray data);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void ConnectWidgetSignals();
    void ConnectCurrentUserSignals();
    void DisconnectCurrentUserSignals();
    void SetWidgetData();
    void ClearWidgetData();
    void populateShowStatusComboBox();
    void setText(const QString& text, QWidget* widget);
    void setBtnStatus(QAction* action);
    void setBtnStatusText(const QString& text);

    QPointer<QMenu> m_statusMenu;
    QPointer<QWidget> m_owner;
    // Set while updateTextSize runs: a nested call returns at once.
    bool m_fitting = false;
    QPointer<DynamicCurrentContactInformationWidget> m_view;
    int m_availableWidth = 0;
    QList<QMetaObject::Connection> m_userConnections;
};

} // namespace desktop_ui
