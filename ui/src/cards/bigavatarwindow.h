// Display-picture windows: one contact's large picture in a window of its
// own, at most one window per contact address, with the ordinary picture
// standing in and a loading indicator while the large one is on its way.
#pragma once

#include "service_domains/velmoragateways.h"
#include "shared_holders/datacontainer.h"
#include "ui/toolkit/sessionmanagerlistener.h"

#include <QByteArray>
#include <QDialog>
#include <QMap>
#include <QPointer>

#include <memory>

class QFrame;
class QLabel;
class QStatusBar;
class QVBoxLayout;

namespace shared {
class ContactBase;
}

namespace desktop_ui {

class Ui_BigAvatarWindowClass
{
public:
    QVBoxLayout* verticalLayout = nullptr;
    QFrame* frame = nullptr;
    QLabel* lblAvatar = nullptr;

    void setupUi(QDialog* window);
    void retranslateUi(QDialog* window);
};

class BigAvatarWindow : public QDialog, public Ui_BigAvatarWindowClass
{
    Q_OBJECT
public:
    explicit BigAvatarWindow(QWidget* parent);
    ~BigAvatarWindow() override;

    void showLoadingMovie(bool on);
    void resizeLabel();
    QLabel* loadingLabel() const { return m_loading; }
    QStatusBar* statusBar() const { return m_statusBar; }

    // Escape and the other roads that reject the dialog close it, so that
    // every road goes through closeEvent and notifyClose().
    void reject() override;

Q_SIGNALS:
    void notifyClose();

protected:
    void resizeEvent(QResizeEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void addLoadingLabel();
    void addStatusBar();

    QLabel* m_loading = nullptr;
    QStatusBar* m_statusBar = nullptr;
};

class BigAvatarWindowController : public SessionManagerListener
{
    Q_OBJECT
public:
    BigAvatarWindowController(BigAvatarWindow* window, std::shared_ptr<shared::ContactBase> contact);
    ~BigAvatarWindowController() override;

    void setAvatarData();
    static void fillOpeningSizes();
    // The opening picture size of a gateway kind; 128 for a kind without a
    // row (the table is not changed by asking).
    static int openingSize(const shared::VelmoraGatewaysEnum& kind);

    // How long the indicator runs without a large picture (20000 ms unless a
    // test sets another).
    static void setLoadingTimeout(int milliseconds);
    bool isTimerRunning() const { return m_timer != -1; }

public Q_SLOTS:
    void onContactAvatarChanged(QByteArray data, QString mime);
    void onContactBigAvatarChanged(QByteArray data, QString mime);
    void onMenuRequested(QPoint where);
    void onContactStateChanged(shared::DataContainerStates oldState, shared::DataContainerStates newState);
    void onSessionEnded(error_codes::SessionEndedCause cause) override;

protected:
    void timerEvent(QTimerEvent* event) override;

private:
    void restartTimer();
    void stopTimer();

    QPointer<BigAvatarWindow> m_window;
    std::shared_ptr<shared::ContactBase> m_contact;
    int m_timer = -1;
    static QMap<shared::VelmoraGatewaysEnum, int> openingSizes;
};

class BigAvatarOpenWindowsController : public SessionManagerListener
{
    Q_OBJECT
public:
    static BigAvatarOpenWindowsController* getInstance();

    void OpenBigAvatarWindow(std::shared_ptr<shared::ContactBase> contact);
    // The open window for a contact address (bare, with "/" and the
    // resource when it has one), or none.
    BigAvatarWindow* window(const QString& key) const;
    int count() const;

public Q_SLOTS:
    void onSessionEnded(error_codes::SessionEndedCause cause) override;
    void onWindowClosed();

private:
    BigAvatarOpenWindowsController();
    ~BigAvatarOpenWindowsController() override;
    void forget(QObject* window);

    // Held as plain objects: an entry is compared while its window is being
    // destroyed, when it is no longer a BigAvatarWindow.
    QMap<QString, QPointer<QObject>> m_windows;
};

} // namespace desktop_ui
