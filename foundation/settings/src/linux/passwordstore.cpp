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

// Time, in milliseconds, that each keychain job is given: 30000 is 30 seconds. It is atomic so
// setSecretServiceTimeout may store it from any thread, and each job reads it when its timer
// starts.
QAtomicInt secretServiceTimeout(30000);

// finished tells an answer from the job apart from a time-out or a missing application object;
// text is filled only by read jobs.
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
    // Shared because a job that outlives the time-out still runs the lambda after runJob has
    // returned, so the outcome must outlive this frame.
    auto outcome = std::make_shared<JobOutcome>();
    // Without an application object no event loop can run, so the job is deleted unstarted and the
    // call fails with OtherError.
    if (!QCoreApplication::instance()) {
        delete job;
        outcome->error = QKeychain::OtherError;
        outcome->errorText = QStringLiteral("no application object");
        return *outcome;
    }
    job->setAutoDelete(true);
    // Keeps the job from storing anywhere but the secret service.
    job->setInsecureFallback(false);

    QEventLoop loop;
    // A job that finishes after a time-out would otherwise call quit on a loop that no longer
    // exists; the guard is null by then.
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
    // The job may already have finished during start. quit on a loop that is not running does
    // nothing, so exec here would wait out the whole time-out.
    if (!outcome->finished)
        loop.exec(QEventLoop::ExcludeUserInputEvents);
    // The job keeps running and deletes itself when it ends; this call reports a time-out.
    if (!outcome->finished) {
        outcome->error = QKeychain::OtherError;
        outcome->errorText = QStringLiteral("no answer from the secret service in time");
    }
    return *outcome;
}

// Reads one entry without waiting; done gets the outcome once, on the
// context's thread, or never when the context is gone by then.
void readEntry(const QString& key, QObject* context, std::function<void(const JobOutcome&)> done)
{
    // Returns without ever calling done, so a caller that passes no context or runs without an
    // application gets no answer.
    if (!QCoreApplication::instance() || !context)
        return;
    auto* job = new QKeychain::ReadPasswordJob(QString::fromLatin1(SettingsManager::secretServiceName));
    job->setKey(key);
    job->setAutoDelete(true);
    job->setInsecureFallback(false);
    // One answer only: the job's or the time-out's, whichever comes first.
    auto answered = std::make_shared<bool>(false);
    // Parented to the context, and both connections use the context, so nothing runs once the
    // context is destroyed.
    auto* timer = new QTimer(context);
    timer->setSingleShot(true);
    QObject::connect(timer, &QTimer::timeout, context, [answered, done, timer] {
        timer->deleteLater();
        if (*answered)
            return;
        *answered = true;
        JobOutcome outcome;
        outcome.error = QKeychain::OtherError;
        outcome.errorText = QStringLiteral("no answer from the secret service in time");
        done(outcome);
    });
    QObject::connect(job, &QKeychain::Job::finished, context, [answered, done, timer](QKeychain::Job* finished) {
        timer->stop();
        timer->deleteLater();
        if (*answered)
            return;
        *answered = true;
        JobOutcome outcome;
        outcome.finished = true;
        outcome.error = finished->error();
        outcome.errorText = finished->errorString();
        if (auto* read = qobject_cast<QKeychain::ReadPasswordJob*>(finished))
            outcome.text = read->textData();
        done(outcome);
    });
    timer->start(secretServiceTimeout.loadRelaxed());
    job->start();
}

// Settings key for the lowercased user name that owns the entry of earlier versions; an empty
// value means there is no such entry left to take over.
const char* const kPasswordEntryOwner = "Application/PasswordEntryOwner";

// The key of the shared entry from earlier versions, and also the head of every per-account key.
QString oldPasswordKey()
{
    return ApplicationSettingsEnum(Password).getDescription();
}

// Whether the entry of earlier versions is this account's.
bool ownsOldEntry(const QString& account)
{
    // Compares only the part before "@", ignoring case: with owner "user", the account "User@host"
    // owns the entry. An empty owner owns nothing.
    const QString owner = SettingsManager::passwordEntryOwner();
    return !owner.isEmpty() && account.section(QLatin1Char('@'), 0, 0).compare(owner, Qt::CaseInsensitive) == 0;
}

// The entry of earlier versions is gone (moved, removed or never there).
void forgetOldEntry()
{
    // Stores an empty text rather than removing the key, because passwordEntryOwner would
    // otherwise seed it again from the user name.
    SettingsManager::userSettings().setValue(QLatin1String(kPasswordEntryOwner), QString());
}

// Removes the entry of earlier versions; forgotten once it is gone.
void removeOldEntry()
{
    auto* job = new QKeychain::DeletePasswordJob(QString::fromLatin1(SettingsManager::secretServiceName));
    job->setKey(oldPasswordKey());
    const JobOutcome outcome = runJob(job);
    // An entry already missing counts as removed. On any other error the owner is kept, so a later
    // call tries again.
    if (outcome.error == QKeychain::NoError || outcome.error == QKeychain::EntryNotFound) {
        forgetOldEntry();
        return;
    }
    LOG_ENTRY(WARNING) << "SettingsManager: could not remove the stored password of the earlier form: "
                       << outcome.errorText;
}

// The password of the earlier form becomes the account's own: stored under
// the account, then removed; kept where it is when it cannot be stored.
void adoptOldEntry(const QString& account, const QString& password)
{
    // The old entry is removed only after the copy is stored; if storing fails it stays where it
    // is.
    if (SettingsManager::setEncryptedValue(SettingsManager::accountPasswordKey(account), password)) {
        removeOldEntry();
        LOG_ENTRY(INFO) << "SettingsManager: the stored password of the earlier form is now " << account << "'s own";
    }
}

} // namespace

// Example: " User@Host " gives the old key, "/" and "user@host", so accounts that differ only in
// case or surrounding blanks share one entry.
QString SettingsManager::accountPasswordKey(const QString& account)
{
    return oldPasswordKey() + QLatin1Char('/') + account.trimmed().toLower();
}

// Seeded once, from the Username setting trimmed and lowercased, the first time the key is absent.
// Later calls return the stored value even if the user name has since changed.
QString SettingsManager::passwordEntryOwner()
{
    QSettings& store = userSettings();
    const QString key = QLatin1String(kPasswordEntryOwner);
    if (!store.contains(key))
        store.setValue(key, getApplicationSetting(Username).toString().trimmed().toLower());
    return store.value(key).toString();
}

bool SettingsManager::setAccountPassword(const QString& account, const QVariant& value)
{
    // A blank account would give the key "<old key>/", shared by every nameless call.
    if (account.trimmed().isEmpty()) {
        LOG_ENTRY(ERROR) << "SettingsManager::setAccountPassword: no account is named; nothing is stored or removed";
        return false;
    }
    // An invalid or empty value removes the account's entry instead of storing it, as
    // setEncryptedValue decides.
    const bool done = setEncryptedValue(accountPasswordKey(account), value);
    // The account's password is now its own entry, or not remembered at all.
    if (done && ownsOldEntry(account))
        removeOldEntry();
    return done;
}

// Tries the account's own entry first. A read error other than not-found returns nothing, without
// falling back. Only when the entry is missing and the account owns the old one is the old entry
// read, adopted and returned.
QVariant SettingsManager::getAccountPassword(const QString& account)
{
    if (account.trimmed().isEmpty())
        return QVariant();
    auto* job = new QKeychain::ReadPasswordJob(QString::fromLatin1(secretServiceName));
    job->setKey(accountPasswordKey(account));
    const JobOutcome own = runJob(job);
    if (own.error == QKeychain::NoError)
        return QVariant(own.text);
    if (own.error != QKeychain::EntryNotFound) {
        LOG_ENTRY(WARNING) << "SettingsManager::getAccountPassword: could not read the stored password of " << account
                           << " from the secret service: " << own.errorText;
        return QVariant();
    }
    if (!ownsOldEntry(account))
        return QVariant();
    auto* oldJob = new QKeychain::ReadPasswordJob(QString::fromLatin1(secretServiceName));
    oldJob->setKey(oldPasswordKey());
    const JobOutcome old = runJob(oldJob);
    // An empty old text counts as no password and is neither adopted nor forgotten.
    if (old.error == QKeychain::NoError && !old.text.isEmpty()) {
        adoptOldEntry(account, old.text);
        return QVariant(old.text);
    }
    // Forgetting the owner spares every later lookup this second read.
    if (old.error == QKeychain::EntryNotFound)
        forgetOldEntry();
    return QVariant();
}

// The non-blocking form of getAccountPassword, with the same order of reads; answer runs on the
// context's thread.
void SettingsManager::readAccountPassword(const QString& account, QObject* context,
                                          std::function<void(QVariant)> answer)
{
    // A blank account is answered empty but still queued, so answer never runs inside this call.
    // Without a context there is no answer at all.
    if (account.trimmed().isEmpty() || !context) {
        if (context)
            QMetaObject::invokeMethod(context, [answer] { answer(QVariant()); }, Qt::QueuedConnection);
        return;
    }
    QPointer<QObject> guard(context);
    readEntry(accountPasswordKey(account), context, [account, guard, answer](const JobOutcome& own) {
        if (own.error == QKeychain::NoError) {
            answer(QVariant(own.text));
            return;
        }
        // Three cases end here with an empty answer: a read error (logged), a missing entry the
        // account does not own, or a context gone before the old entry could be asked for.
        if (own.error != QKeychain::EntryNotFound || !ownsOldEntry(account) || !guard) {
            if (own.error != QKeychain::EntryNotFound)
                LOG_ENTRY(WARNING) << "SettingsManager::readAccountPassword: could not read the stored password of "
                                   << account << " from the secret service: " << own.errorText;
            answer(QVariant());
            return;
        }
        readEntry(oldPasswordKey(), guard, [account, answer](const JobOutcome& old) {
            if (old.error == QKeychain::NoError && !old.text.isEmpty()) {
                answer(QVariant(old.text));
                // From the event loop, not from inside the job's signal.
                const QString password = old.text;
                // The answer is given first. The adoption stores and deletes with blocking jobs
                // afterwards, so the caller is not held up by them.
                QTimer::singleShot(0, QCoreApplication::instance(),
                                   [account, password] { adoptOldEntry(account, password); });
                return;
            }
            if (old.error == QKeychain::EntryNotFound)
                forgetOldEntry();
            answer(QVariant());
        });
    });
}

// Only jobs started afterwards use the new value; running jobs keep their timers.
void SettingsManager::setSecretServiceTimeout(int milliseconds)
{
    secretServiceTimeout.storeRelaxed(milliseconds);
}

bool SettingsManager::setEncryptedValue(QString account, const QVariant& value)
{
    const QString service = QString::fromLatin1(secretServiceName);
    // Example: QVariant() or QVariant("") deletes the entry, and so does a value that cannot
    // convert to text. Any other value is stored.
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

// Returns an empty QVariant both when no entry exists and when the read fails, so callers cannot
// tell the two apart. Only the failure is logged.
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

// Like readEntry, but answers with a QVariant. With no application object or no context it returns
// and never answers.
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

// Reads the shared entry of earlier versions under its own key: no account part, no owner check
// and no adoption.
void SettingsManager::readApplicationPassword(QObject* context, std::function<void(QVariant)> answer)
{
    readEncryptedValue(ApplicationSettingsEnum(Password).getDescription(), context, std::move(answer));
}

} // namespace settings
