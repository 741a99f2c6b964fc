// The base of controllers and helpers that follow the signed-in session:
// the three session signals reach the virtual slots without any connecting
// by the derived class.
#pragma once

#include <QObject>

#include "error_codes/errorcodes.h"

namespace desktop_ui {

class SessionManagerListener : public QObject
{
    Q_OBJECT
public:
    SessionManagerListener();
    explicit SessionManagerListener(QObject* parent);
    ~SessionManagerListener() override;

public Q_SLOTS:
    virtual void onEstablished();
    virtual void onSessionEnded(error_codes::SessionEndedCause cause);
    virtual void onSignInError(error_codes::SignInError error);

private:
    void connectSignals();
};

} // namespace desktop_ui
