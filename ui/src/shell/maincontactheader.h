// The strip at the top of the main window while signed in: the current
// user on the left, on the right a small button with the paid-call credit
// or the SIP provider's logo that opens the paid-call menu.
#pragma once

#include "ui/cards/dynamiccurrentcontactinformationwidget.h"
#include "ui/cards/linux/dcurrentcontactinformationwidgetcontroller.h"

#include "error_codes/errorcodes.h"

#include <QFrame>
#include <QObject>
#include <QPointer>
#include <QPushButton>

class QHBoxLayout;
class QVBoxLayout;

class Ui_MainContactHeaderClass
{
public:
    QHBoxLayout* horizontalLayout = nullptr;
    desktop_ui::DynamicCurrentContactInformationWidget* dynamicCurrentContactInformationWidget = nullptr;
    QVBoxLayout* verticalLayout = nullptr;
    QPushButton* btnVelmoraOut = nullptr;

    void setupUi(QFrame* MainContactHeaderClass);
    void retranslateUi(QFrame* MainContactHeaderClass);
};

namespace Ui {
class MainContactHeaderClass : public Ui_MainContactHeaderClass
{
};
} // namespace Ui

namespace desktop_ui {

class MainContactHeader : public QFrame, public Ui::MainContactHeaderClass
{
    Q_OBJECT
public:
    explicit MainContactHeader(QWidget* parent);
};

class MainContactHeaderController : public QObject
{
    Q_OBJECT
public:
    MainContactHeaderController(MainContactHeader* header, QWidget* window);
    ~MainContactHeaderController() override;

    void updateTextSize();
    void clearVelmoraoutButton();
    DCurrentContactInformationWidgetController* informationController() const { return m_information; }

public Q_SLOTS:
    void onVelmoraOutUpdated();
    virtual void onSessionEnded(error_codes::SessionEndedCause cause);

private:
    QPointer<MainContactHeader> m_header;
    QPointer<DCurrentContactInformationWidgetController> m_information;
};

} // namespace desktop_ui
