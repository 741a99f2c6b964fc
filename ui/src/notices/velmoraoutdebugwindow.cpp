/*
 * Test window for the paid-service requests. Each of five tabs collects the inputs for one
 * request, and Send request asks the service manager for the request of the current tab. While a
 * request is out, the tabs and the button are disabled. The request is kept alive in a map keyed
 * by its raw pointer until its response signal arrives, and the answer is then written into the
 * current tab's output fields. The window deletes itself when closed, and its destructor cuts the
 * connections of any pending requests.
 */
#include "ui/notices/velmoraoutdebugwindow.h"

#include "logging/logmanager.h"
#include "ui/linux/platform.h"
#include "velmora_out/velmoraoutmanager.h"

void Ui_VelmoraOutDebugWindowClass::setupUi(QWidget* window)
{
    if (window->objectName().isEmpty())
        window->setObjectName("VelmoraOutDebugWindowClass");
    window->resize(608, 268);
    window->setWindowTitle(QStringLiteral("Velmora Out test"));
    verticalLayout = new QVBoxLayout(window);
    tabWidget = new QTabWidget(window);
    tabWidget->setObjectName("tabWidget");
    tabWidget->setTabsClosable(false);

    // Each tab starts as a parentless widget until addTab reparents it into the tab widget.
    auto makeTab = [this](QWidget*& tab, const char* name, const char* title) {
        tab = new QWidget();
        tab->setObjectName(QString::fromLatin1(name));
        auto* form = new QFormLayout(tab);
        tabWidget->addTab(tab, QString::fromLatin1(title));
        return form;
    };
    auto label = [](QWidget* tab, QLabel*& made, const char* name, const char* text) {
        made = new QLabel(QString::fromLatin1(text), tab);
        made->setObjectName(QString::fromLatin1(name));
        return made;
    };
    // readOnly blocks typing. answer marks an output field with the errorMessage style property,
    // which style sheets can select on.
    auto line = [](QWidget* tab, QLineEdit*& made, const char* name, bool readOnly, bool answer) {
        made = new QLineEdit(tab);
        made->setObjectName(QString::fromLatin1(name));
        made->setReadOnly(readOnly);
        if (answer)
            made->setProperty("style", QStringLiteral("errorMessage"));
        return made;
    };

    QFormLayout* form = makeTab(tabSendSMS, "tabSendSMS", "Send SMS");
    form->addRow(label(tabSendSMS, lblTo1, "lblTo1", "To:"), line(tabSendSMS, lineTo1, "lineTo1", false, false));
    form->addRow(label(tabSendSMS, lblMessage1, "lblMessage1", "Message:"),
                 line(tabSendSMS, lineMessage1, "lineMessage1", false, false));
    form->addRow(label(tabSendSMS, lblResult1, "lblResult1", "Result:"),
                 line(tabSendSMS, lineResult1, "lineResult1", false, true));
    // Output fields start disabled and are enabled only once they hold an answer or a status.
    lblResult1->setEnabled(false);
    lineResult1->setEnabled(false);

    form = makeTab(tabCallRate, "tabCallRate", "Call Rate");
    form->addRow(label(tabCallRate, lblTo2, "lblTo2", "To:"), line(tabCallRate, lineTo2, "lineTo2", false, false));
    form->addRow(label(tabCallRate, lblCurrency2, "lblCurrency2", "Currency:"),
                 line(tabCallRate, lineCurrency2, "lineCurrency2", false, true));
    form->addRow(label(tabCallRate, lblAmount2, "lblAmount2", "Amount:"),
                 line(tabCallRate, lineAmount2, "lineAmount2", true, true));
    for (QWidget* w : {static_cast<QWidget*>(lblCurrency2), static_cast<QWidget*>(lineCurrency2),
                       static_cast<QWidget*>(lblAmount2), static_cast<QWidget*>(lineAmount2)})
        w->setEnabled(false);

    form = makeTab(tabSMSRate, "tabSMSRate", "SMS Rate");
    form->addRow(label(tabSMSRate, lblTo3, "lblTo3", "To:"), line(tabSMSRate, lineTo3, "lineTo3", false, false));
    form->addRow(label(tabSMSRate, lblCurrency3, "lblCurrency3", "Currency:"),
                 line(tabSMSRate, lineCurrency3, "lineCurrency3", true, true));
    form->addRow(label(tabSMSRate, lblAmount3, "lblAmount3", "Amount:"),
                 line(tabSMSRate, lineAmount3, "lineAmount3", true, true));
    for (QWidget* w : {static_cast<QWidget*>(lblCurrency3), static_cast<QWidget*>(lineCurrency3),
                       static_cast<QWidget*>(lblAmount3), static_cast<QWidget*>(lineAmount3)})
        w->setEnabled(false);

    form = makeTab(tabAccountBalance, "tabAccountBalance", "Account Balance");
    form->addRow(label(tabAccountBalance, lblEmpty4, "lblEmpty4", ""),
                 label(tabAccountBalance, lblExplain4, "lblExplain4",
                       "Click the \"Send request\" button to obtain the account balance"));
    form->addRow(label(tabAccountBalance, lblCurrency4, "lblCurrency4", "Currecy:"),
                 line(tabAccountBalance, lineCurrency4, "lineCurrency4", false, false));
    form->addRow(label(tabAccountBalance, lblAmount4, "lblAmount4", "Amount:"),
                 line(tabAccountBalance, lineAmount4, "lineAmount4", true, true));
    for (QWidget* w : {static_cast<QWidget*>(lblCurrency4), static_cast<QWidget*>(lineCurrency4),
                       static_cast<QWidget*>(lblAmount4), static_cast<QWidget*>(lineAmount4)})
        w->setEnabled(false);

    form = makeTab(tabRefillURL, "tabRefillURL", "Refill URL");
    form->addRow(label(tabRefillURL, lblEmpty5, "lblEmpty5", ""),
                 label(tabRefillURL, lblExplanation5, "lblExplanation5",
                       "Click the \"Send request\" button to obtain the URL"));
    form->addRow(label(tabRefillURL, lblURL5, "lblURL5", "URL:"),
                 line(tabRefillURL, lineURL5, "lineURL5", true, true));
    lblURL5->setEnabled(false);
    lineURL5->setEnabled(false);
    verticalLayout->addWidget(tabWidget);

    frame = new QFrame(window);
    frame->setObjectName("frame");
    frame->setFrameShape(QFrame::NoFrame);
    horizontalLayout = new QHBoxLayout(frame);
    horizontalLayout->addStretch();
    btnExecute = new QPushButton(QStringLiteral("Send request"), frame);
    btnExecute->setObjectName("btnExecute");
    btnExecute->setDefault(true);
    horizontalLayout->addWidget(btnExecute);
    btnClose = new QPushButton(QStringLiteral("Close"), frame);
    btnClose->setObjectName("btnClose");
    horizontalLayout->addWidget(btnClose);
    verticalLayout->addWidget(frame);
    QObject::connect(btnClose, &QPushButton::clicked, window, &QWidget::close);
    // The window opens on the fourth tab, the account balance, which needs no input.
    tabWidget->setCurrentIndex(3);
}

namespace desktop_ui {

using velmora_out::VelmoraOutManager;
using velmora_out::VelmoraOutRequestBase;
using velmora_out::VelmoraOutResponseCodes;

const char* const VelmoraOutDebugWindow::notStarted = "service not started";

VelmoraOutDebugWindow::VelmoraOutDebugWindow(QWidget* parent)
    : QWidget(parent)
{
    setupUi(this);
    // Adding Qt::Window makes the widget a top-level window even though it has a parent.
    setWindowFlags(windowFlags() | Qt::Window);
    setAttribute(Qt::WA_DeleteOnClose);
    connect(btnExecute, &QPushButton::clicked, this, &VelmoraOutDebugWindow::onSendQueryClicked);
    Platform::getInstance()->setWindowShortcuts(this);
}

VelmoraOutDebugWindow::~VelmoraOutDebugWindow()
{
    // The requests still out are released with the window; their answers
    // find nobody.
    for (auto it = m_requests.begin(); it != m_requests.end(); ++it)
        disconnect(it.key(), nullptr, this, nullptr);
}

// Turns the integer value of a response code into a name for display; any value not listed here
// reads "unknown".
const char* VelmoraOutDebugWindow::errorString(VelmoraOutResponseCodes code)
{
    switch (static_cast<int>(code)) {
    case 0:
        return "OK";
    case -1:
        return "TIMEOUT";
    case -2:
        return "OTHER_ERROR";
    case 400:
        return "BAD_REQUEST";
    case 404:
        return "ITEM_NOT_FOUND";
    case 406:
        return "NOT_ACCEPTABLE";
    case 500:
        return "INTERNAL_SERVER_ERROR";
    default:
        return "unknown";
    }
}

// Locks the whole form while a request is out, so the tab cannot change before the answer arrives;
// onResponseArrived relies on this to know which tab asked.
void VelmoraOutDebugWindow::setIdle(bool idle)
{
    tabWidget->setEnabled(idle);
    btnExecute->setEnabled(idle);
}

void VelmoraOutDebugWindow::onSendQueryClicked()
{
    // The current tab decides both the request and the fields to clear. A tab not listed leaves
    // request empty and first null, so only the form is unlocked again.
    QWidget* tab = tabWidget->currentWidget();
    setIdle(false);
    auto* manager = VelmoraOutManager::getInstance();
    std::shared_ptr<VelmoraOutRequestBase> request;
    // The field that says what became of the query.
    QLineEdit* first = nullptr;
    // Old answers are cleared and disabled, so a stale value is never read as the new one.
    auto empty = [](std::initializer_list<QLineEdit*> fields) {
        for (QLineEdit* field : fields) {
            field->clear();
            field->setEnabled(false);
        }
    };
    if (tab == tabSendSMS) {
        empty({lineResult1});
        first = lineResult1;
        request = manager->sendSMS(lineTo1->text(), lineMessage1->text());
    } else if (tab == tabCallRate) {
        empty({lineCurrency2, lineAmount2});
        first = lineCurrency2;
        request = manager->requestCallRate(lineTo2->text());
    } else if (tab == tabSMSRate) {
        empty({lineCurrency3, lineAmount3});
        first = lineCurrency3;
        request = manager->requestSMSRate(lineTo3->text());
    } else if (tab == tabAccountBalance) {
        empty({lineCurrency4, lineAmount4});
        first = lineCurrency4;
        request = manager->requestAccountBalance();
    } else if (tab == tabRefillURL) {
        empty({lineURL5});
        first = lineURL5;
        request = manager->requestRefillURL();
    }
    // An empty pointer from the manager means no request was started, so no response signal will
    // ever come.
    if (!request) {
        // No answer will come: say so and take the next query.
        if (first) {
            first->setText(QString::fromLatin1(notStarted));
            first->setEnabled(true);
        }
        setIdle(true);
        return;
    }
    // The map holds a reference until the answer arrives, keyed by the raw pointer that sender()
    // will return in onResponseArrived.
    connect(request.get(), &VelmoraOutRequestBase::notifyResponseArrived, this,
            &VelmoraOutDebugWindow::onResponseArrived);
    m_requests.insert(request.get(), request);
}

void VelmoraOutDebugWindow::onResponseArrived(VelmoraOutResponseCodes response)
{
    // The current tab is still the one that asked, because setIdle(false) kept the tabs disabled
    // in the meantime.
    QWidget* tab = tabWidget->currentWidget();
    // The form is unlocked before the checks below, so the user can send again even when a cast
    // fails.
    setIdle(true);
    auto* sender = qobject_cast<VelmoraOutRequestBase*>(QObject::sender());
    if (!sender)
        return;
    // take removes the entry from the map, and held keeps the request alive until this method
    // returns.
    const std::shared_ptr<VelmoraOutRequestBase> held = m_requests.take(sender);
    const QString codeText = QString::fromLatin1(errorString(response));
    auto show = [](QLineEdit* field, const QString& text) {
        field->setText(text);
        field->setEnabled(true);
    };
    // Both the dynamic_cast and the inherits check must pass, so an amount answer of the wrong
    // kind for this tab is logged and its fields stay cleared.
    auto showAmount = [&](QLineEdit* currency, QLineEdit* amount, const char* className) {
        auto* answer = dynamic_cast<velmora_out::AmountRequestBase*>(sender);
        if (!answer || !sender->inherits(className)) {
            // section with -1 keeps only the part after the last "::", so
            // "velmora_out::CallRateRequest" is logged as "CallRateRequest".
            LOG_ENTRY(ERROR) << "onResponseArrived" << ": cannot dynamic cast to "
                             << QString::fromLatin1(className).section(QStringLiteral("::"), -1);
            return;
        }
        if (response != velmora_out::RESPONSE_SUCCESS) {
            // A failure has no amount: its code says what happened.
            show(currency, codeText);
            show(amount, QString());
            return;
        }
        show(currency, answer->getCurrency());
        show(amount, QString::number(answer->getAmount()));
    };
    // The send-SMS tab has no amount to show, so only the code name appears, and "OK" means
    // success.
    if (tab == tabSendSMS) {
        show(lineResult1, codeText);
    } else if (tab == tabCallRate) {
        showAmount(lineCurrency2, lineAmount2, "velmora_out::CallRateRequest");
    } else if (tab == tabSMSRate) {
        showAmount(lineCurrency3, lineAmount3, "velmora_out::SMSRateRequest");
    } else if (tab == tabAccountBalance) {
        showAmount(lineCurrency4, lineAmount4, "velmora_out::AccountBalanceRequest");
    } else if (tab == tabRefillURL) {
        // Refill answers carry a URL rather than an amount, so they are read separately; on
        // failure the code name takes the URL's place.
        auto* answer = qobject_cast<velmora_out::RefillURLRequest*>(sender);
        if (!answer) {
            LOG_ENTRY(ERROR) << "onResponseArrived" << ": cannot dynamic cast to RefillURLRequest";
            return;
        }
        show(lineURL5, response == velmora_out::RESPONSE_SUCCESS ? answer->getUrl() : codeText);
    }
}

} // namespace desktop_ui
