// A small tool window for trying the five queries of the paid-call service
// by hand (send an SMS, call rate, SMS rate, account balance, refill page)
// and reading the raw answer. While a query is out the tabs and "Send
// request" are disabled; the answer, a refusal or a failure returns them.
#pragma once

#include "velmora_out/velmoraoutrequests.h"

#include <QFormLayout>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMap>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>
#include <QWidget>

#include <memory>

QT_BEGIN_NAMESPACE

class Ui_VelmoraOutDebugWindowClass
{
public:
    QVBoxLayout* verticalLayout = nullptr;
    QTabWidget* tabWidget = nullptr;
    QWidget* tabSendSMS = nullptr;
    QLabel* lblTo1 = nullptr;
    QLineEdit* lineTo1 = nullptr;
    QLabel* lblMessage1 = nullptr;
    QLineEdit* lineMessage1 = nullptr;
    QLabel* lblResult1 = nullptr;
    QLineEdit* lineResult1 = nullptr;
    QWidget* tabCallRate = nullptr;
    QLabel* lblTo2 = nullptr;
    QLineEdit* lineTo2 = nullptr;
    QLabel* lblCurrency2 = nullptr;
    QLineEdit* lineCurrency2 = nullptr;
    QLabel* lblAmount2 = nullptr;
    QLineEdit* lineAmount2 = nullptr;
    QWidget* tabSMSRate = nullptr;
    QLabel* lblTo3 = nullptr;
    QLineEdit* lineTo3 = nullptr;
    QLabel* lblCurrency3 = nullptr;
    QLineEdit* lineCurrency3 = nullptr;
    QLabel* lblAmount3 = nullptr;
    QLineEdit* lineAmount3 = nullptr;
    QWidget* tabAccountBalance = nullptr;
    QLabel* lblEmpty4 = nullptr;
    QLabel* lblExplain4 = nullptr;
    QLabel* lblCurrency4 = nullptr;
    QLineEdit* lineCurrency4 = nullptr;
    QLabel* lblAmount4 = nullptr;
    QLineEdit* lineAmount4 = nullptr;
    QWidget* tabRefillURL = nullptr;
    QLabel* lblEmpty5 = nullptr;
    QLabel* lblExplanation5 = nullptr;
    QLabel* lblURL5 = nullptr;
    QLineEdit* lineURL5 = nullptr;
    QFrame* frame = nullptr;
    QHBoxLayout* horizontalLayout = nullptr;
    QPushButton* btnExecute = nullptr;
    QPushButton* btnClose = nullptr;

    void setupUi(QWidget* window);
};

namespace Ui {
class VelmoraOutDebugWindowClass : public Ui_VelmoraOutDebugWindowClass
{
};
} // namespace Ui

QT_END_NAMESPACE

namespace desktop_ui {

class VelmoraOutDebugWindow : public QWidget, public Ui::VelmoraOutDebugWindowClass
{
    Q_OBJECT
public:
    explicit VelmoraOutDebugWindow(QWidget* parent);
    ~VelmoraOutDebugWindow() override;

    static const char* errorString(velmora_out::VelmoraOutResponseCodes code);
    // Shown when the paid-call manager takes no query (no session yet).
    static const char* const notStarted;

    // Queries sent and not answered yet.
    int outstandingCount() const { return static_cast<int>(m_requests.size()); }

public Q_SLOTS:
    void onSendQueryClicked();
    void onResponseArrived(velmora_out::VelmoraOutResponseCodes response);

private:
    void setIdle(bool idle);

    QMap<velmora_out::VelmoraOutRequestBase*, std::shared_ptr<velmora_out::VelmoraOutRequestBase>> m_requests;
};

} // namespace desktop_ui
