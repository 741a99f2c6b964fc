// A program that starts the way the client does: the first start serves,
// a later one hands over "" (or its first free argument) and ends with 0.
// It prints what happens, one line at a time, for the tests to read.
//   single_instance_probe <runtime folder> [--debug] [--id <identifier>] [--message <text>]
#include "ui/shell/qtsingleapplication.h"

#include <QTextStream>

#include <cstdio>

int main(int argc, char** argv)
{
    QString folder = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QString();
    QString id = QStringLiteral("Velmora for Linux");
    QString message;
    bool debug = false;
    for (int i = 2; i < argc; ++i) {
        const QString arg = QString::fromLocal8Bit(argv[i]);
        if (arg == QLatin1String("--debug"))
            debug = true;
        else if (arg == QLatin1String("--id") && i + 1 < argc)
            id = QString::fromLocal8Bit(argv[++i]);
        else if (arg == QLatin1String("--message") && i + 1 < argc)
            message = QString::fromLocal8Bit(argv[++i]);
    }
    desktop_ui::QtSingleApplication app(id, argc, argv, folder);
    auto say = [](const QString& line) {
        std::fputs((line + QLatin1Char('\n')).toUtf8().constData(), stdout);
        std::fflush(stdout);
    };
    if (!debug && app.isRunning()) {
        // Longer than the client's own wait: a loaded test machine may take
        // seconds to let the holder answer; the tests check it answers at once.
        say(app.sendMessage(message, 60000) ? QStringLiteral("sent") : QStringLiteral("unanswered"));
        return 0;
    }
    say(app.initialize(true) ? QStringLiteral("serving") : QStringLiteral("not serving"));
    QObject::connect(&app, &desktop_ui::QtSingleApplication::messageReceived, &app,
                     [&](const QString& text) {
                         say((debug ? QStringLiteral("ignored:") : QStringLiteral("received:")) + text);
                     });
    return app.exec();
}
