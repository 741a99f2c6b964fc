// The stored password, kept by the system secret service (libsecret through
// QtKeychain), never in the settings file. The jobs are asynchronous; these
// operations wait for them in a local event loop so that callers keep the
// simple get/set shape of the other settings.
#include "settings/settingsmanager.h"

#include "logging/logmanager.h"

#include <qt6keychain/keychain.h>

#include <QAtomicInt>
#include <QCoreApplication>
#include <QEventLoop>
#include <QPointer>
#include <QTimer>

#include <memory>

namespace settings {

namespace {

QAtomicInt secretServiceTimeout(30000);

struct JobOutcome {
    bool finished = false;
    QKeychain::Error error = QKeychain::NoError;
    QString errorText;
    QString text;
};

// Runs a job to its end or to the time-out. The job deletes itself when it
// finishes, also when it outlives a time-out.
JobOutcome runJob(QKeychain::Job* job)
{
    auto outcome = std::make_shared<JobOutcome>();
    if (!QCoreApplication::instance()) {
        delete job;
        outcome->error = QKeychain::OtherError;
        outcome->errorText = QStringLiteral("no application object");
        return *outcome;
    }
    job->setAutoDelete(true);
    job->setInsecureFallback(false);

    QEventLoop loop;
    QPointer<QEventLoop> loopGuard(&loop);
    QObject::connect(job, &QKeychain::Job::finished, job, [outcome, loopGuard](QKeychain::Job* done) {
        outcome->finished = true;
        outcome->error = done->error();
        outcome->errorText = done->errorString();
        if (auto* read = qobject_cast<QKeychain::ReadPasswordJob*>(done))
            outcome->text = read->textData();
        if (loopGuard)
            loopGuard->quit();
    });
    QTimer timer;
    timer.setSingleShot(true);
    QObject::connect(&timer, &QTimer::timeout, &loop, &QEventLoop::quit);
    timer.start(secretServiceTimeout.loadRelaxed());
    job->start();
    if (!outcome->finished)
        loop.exec(QEventLoop::ExcludeUserInputEvents);
    if (!outcome->finished) {
        outcome->error = QKeychain::OtherError;
        outcome->errorText = QStringLiteral("no answer from the secret service in time");
    }
    return *outcome;
}

} // namespace

void SettingsManager::setSecretServiceTimeout(int milliseconds)
{
    secretServiceTimeout.storeRelaxed(milliseconds);
}

bool SettingsManager::setEncryptedValue(QString account, const QVariant& value)
{
    const QString service = QString::fromLatin1(secretServiceName);
    const bool remove = !value.isValid() || !value.canConvert<QString>() || value.toString().isEmpty();
    if (remove) {
        auto* job = new QKeychain::DeletePasswordJob(service);
        job->setKey(account);
        const JobOutcome outcome = runJob(job);
        // Nothing stored is what a removal asks for.
        if (outcome.error == QKeychain::NoError || outcome.error == QKeychain::EntryNotFound)
            return true;
        LOG_ENTRY(ERROR) << "SettingsManager::setEncryptedValue: could not remove the stored password of "
                         << account << " from the secret service: " << outcome.errorText;
        return false;
    }

    auto* job = new QKeychain::WritePasswordJob(service);
    job->setKey(account);
    // QtKeychain keeps text as UTF-8, so every character survives.
    job->setTextData(value.toString());
    const JobOutcome outcome = runJob(job);
    if (outcome.error == QKeychain::NoError)
        return true;
    LOG_ENTRY(ERROR) << "SettingsManager::setEncryptedValue: could not store the password of " << account
                     << " in the secret service: " << outcome.errorText;
    return false;
}

QVariant SettingsManager::getEncryptedValue(QString account)
{
    auto* job = new QKeychain::ReadPasswordJob(QString::fromLatin1(secretServiceName));
    job->setKey(account);
    const JobOutcome outcome = runJob(job);
    if (outcome.error == QKeychain::NoError)
        return QVariant(outcome.text);
    if (outcome.error != QKeychain::EntryNotFound)
        LOG_ENTRY(WARNING) << "SettingsManager::getEncryptedValue: could not read the stored password of "
                           << account << " from the secret service: " << outcome.errorText;
    return QVariant();
}

void SettingsManager::readEncryptedValue(QString account, QObject* context, std::function<void(QVariant)> answer)
{
    if (!QCoreApplication::instance() || !context) {
        return;
    }
    auto* job = new QKeychain::ReadPasswordJob(QString::fromLatin1(secretServiceName));
    job->setKey(account);
    job->setAutoDelete(true);
    job->setInsecureFallback(false);
    // One answer only: the job's or the time-out's, whichever comes first.
    auto answered = std::make_shared<bool>(false);
    auto* timer = new QTimer(context);
    timer->setSingleShot(true);
    QPointer<QObject> guard(context);
    QObject::connect(timer, &QTimer::timeout, context, [answered, answer, account, timer] {
        timer->deleteLater();
        if (*answered)
            return;
        *answered = true;
        LOG_ENTRY(WARNING) << "SettingsManager::readEncryptedValue: no answer from the secret service in time for "
                           << account;
        answer(QVariant());
    });
    QObject::connect(job, &QKeychain::Job::finished, context,
                     [answered, answer, account, timer](QKeychain::Job* done) {
                         timer->stop();
                         timer->deleteLater();
                         if (*answered)
                             return;
                         *answered = true;
                         if (done->error() == QKeychain::NoError) {
                             auto* read = qobject_cast<QKeychain::ReadPasswordJob*>(done);
                             answer(read ? QVariant(read->textData()) : QVariant());
                             return;
                         }
                         if (done->error() != QKeychain::EntryNotFound)
                             LOG_ENTRY(WARNING) << "SettingsManager::readEncryptedValue: could not read the stored "
                                                   "password of "
                                                << account << " from the secret service: " << done->errorString();
                         answer(QVariant());
                     });
    timer->start(secretServiceTimeout.loadRelaxed());
    job->start();
}

void SettingsManager::readApplicationPassword(QObject* context, std::function<void(QVariant)> answer)
{
    readEncryptedValue(ApplicationSettingsEnum(Password).getDescription(), context, std::move(answer));
}

} // namespace settings
