// Closes a tab window of two tabs as the next start of the client would: in
// a process of its own that reads the settings from the file. Prints
// "asked" when the close confirmation showed (it is cancelled), else
// "closed".
#include <QApplication>
#include <QLabel>
#include <QPointer>
#include <QTextStream>
#include <QTimer>

#include "ui/chat/prettytabwidget.h"
#include "ui/toolkit/confirmclosedialog.h"

using desktop_ui::ConfirmCloseDialog;
using desktop_ui::PrettyTabWidget;

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    auto* window = new PrettyTabWidget;
    window->addTab(new QLabel(QStringLiteral("one")), QStringLiteral("One"), QStringLiteral("one@velmora.test"));
    window->addTab(new QLabel(QStringLiteral("two")), QStringLiteral("Two"), QStringLiteral("two@velmora.test"));
    window->show();

    bool asked = false;
    QTimer poll;
    poll.setInterval(10);
    QObject::connect(&poll, &QTimer::timeout, [&asked] {
        for (QWidget* widget : QApplication::topLevelWidgets()) {
            auto* dialog = qobject_cast<ConfirmCloseDialog*>(widget);
            if (dialog && dialog->isVisible()) {
                asked = true;
                dialog->btnCancel->click();
            }
        }
    });
    poll.start();
    QPointer<PrettyTabWidget> guard(window);
    const bool closed = window->close();
    QTextStream(stdout) << (asked ? "asked" : closed ? "closed" : "kept") << '\n';
    delete guard.data();
    return 0;
}
