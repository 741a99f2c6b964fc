// The small window that asks again for the user id and password a gateway
// has just refused, filled with what was sent, and sends the corrected ones
// straight to the gateway.
#pragma once

#include "gateway_manager/gateway.h"

#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QWidget>

#include <functional>
#include <memory>

namespace Ui {
class CommunityRegistrationWrongLoginWidgetClass
{
public:
    QFrame* frameData = nullptr;
    QLabel* labelLogo = nullptr;
    QFrame* frameDataInput = nullptr;
    QLabel* labelMessage = nullptr;
    QLabel* labelUsername = nullptr;
    QLineEdit* lineUsername = nullptr;
    QLabel* labelCommunityIcon = nullptr;
    QLabel* labelPassword = nullptr;
    QLineEdit* linePassword = nullptr;
    QFrame* frameButtons = nullptr;
    QPushButton* buttonCancel = nullptr;
    QPushButton* buttonOk = nullptr;

    void setupUi(QWidget* widget);
    void retranslateUi(QWidget* widget);
};
} // namespace Ui

namespace desktop_ui {

class CommunityRegistrationWrongLoginWidget : public QWidget, public Ui::CommunityRegistrationWrongLoginWidgetClass
{
    Q_OBJECT
public:
    CommunityRegistrationWrongLoginWidget(QWidget* parent, std::shared_ptr<gateway_manager::Gateway> gateway);
    ~CommunityRegistrationWrongLoginWidget() override;

    // The rule OK applies before sending: the message to show for the
    // user id and password typed, empty when they may be sent.
    using Validation = std::function<QString(const QString& user, const QString& password)>;
    void setValidation(Validation validation) { m_validation = std::move(validation); }

public Q_SLOTS:
    void onOkClicked();
    void onCancelClicked();

private:
    std::shared_ptr<gateway_manager::Gateway> m_gateway;
    Validation m_validation;
};

} // namespace desktop_ui
