/*
 * Wraps a QMessageBox and a QFileDialog in objects that outlive them, and adds a menu that closes
 * when the session ends. SafeMessageBox passes each setter to its box only while the box exists,
 * rejects the box when the session ends, and counts running application-modal boxes in one counter
 * shared by all boxes to switch the tray status menu off and on. ShowFileDialog owns a
 * SafeFileDialog and closes and deletes it when its parent or the wrapper goes.
 */
#include "ui/toolkit/safemessagebox.h"

#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QSpacerItem>

#include "logging/logmanager.h"
#include "session_manager/sessionmanager.h"
#include "ui/toolkit/imagegenerator.h"
#include "ui/linux/platform.h"
#include "ui/shell/mainwindowcontroller.h"

namespace desktop_ui {

namespace {

// Number of application-modal exec() loops now running, across all boxes; only exec() changes it,
// and the destructor and applicationModalDepth() read it.
int g_applicationModalDepth = 0;

void enableTrayMenu(bool enable)
{
    // Does nothing while there is no main window controller.
    if (MainWindowController* controller = MainWindowController::getInstance())
        controller->enableTryIconStatusMenu(enable);
}

} // namespace

SafeMessageBox::SafeMessageBox(QWidget* parent)
    : m_box(new QMessageBox(parent))
{
    initialize(parent);
    setWindowIcon();
}

SafeMessageBox::SafeMessageBox(QWidget* parent, QMessageBox::Icon icon, const QString& title, const QString& text,
                               QMessageBox::StandardButtons buttons, Qt::WindowFlags flags)
    : m_box(new QMessageBox(icon, title, QString(), buttons, parent, flags))
{
    initialize(parent);
    setText(text);
    setWindowIcon();
}

// An application-modal box deleted while no other one runs gives the tray
// menu back (it may have been switched off by this box's own exec()).
SafeMessageBox::~SafeMessageBox()
{
    // The box may already be gone with its parent window; then there is nothing to delete or
    // restore.
    if (!m_box)
        return;
    if (m_box->windowModality() == Qt::ApplicationModal && g_applicationModalDepth == 0)
        enableTrayMenu(true);
    delete m_box.data();
}

int SafeMessageBox::applicationModalDepth()
{
    return g_applicationModalDepth;
}

void SafeMessageBox::initialize(QWidget* parent)
{
    if (!m_box)
        return;
    // Clears m_box as soon as the box is destroyed by anyone, such as its parent.
    connect(m_box.data(), &QObject::destroyed, this, &SafeMessageBox::onMsgBoxDeleted);
    m_box->setTextFormat(Qt::PlainText);
    Platform::getInstance()->setSheetWindow(m_box, parent == nullptr);
    m_box->setSizeGripEnabled(false);
    // The end of the session rejects the box, which ends a running exec() loop.
    connect(session_manager::SessionManager::getInstance(), &session_manager::SessionManager::notifySessionEnded, this,
            &SafeMessageBox::onSessionEnded);
}

void SafeMessageBox::setWindowIcon()
{
    if (m_box)
        Platform::getInstance()->setWindowIcon(m_box.data(), ImageGenerator::ONLINE_WINDOW_ICON);
}

// The tray menu stays off while any application-modal box runs and comes
// back once, when the outermost one returns. Nothing of the wrapper is read
// after the loop: the box or the wrapper may be gone by then.
int SafeMessageBox::exec()
{
    if (!m_box)
        return 0;
    const Qt::WindowModality modality = m_box->windowModality();
    const bool applicationModal = modality == Qt::ApplicationModal;
    // Only the outermost box switches the menu off: an outer box takes the depth from 0 to 1 and
    // disables it, and a nested one takes it from 1 to 2 and does nothing; on return, 2 to 1 does
    // nothing and 1 to 0 enables it again.
    if (applicationModal && g_applicationModalDepth++ == 0)
        enableTrayMenu(false);
    QPointer<QMessageBox> box = m_box;
    const int result = box->exec();
    // Uses the modality read before the loop, so each raise of the depth is matched even if the
    // box was changed or deleted meanwhile.
    if (applicationModal && --g_applicationModalDepth == 0)
        enableTrayMenu(true);
    return result;
}

void SafeMessageBox::reject()
{
    if (m_box)
        m_box->reject();
}

void SafeMessageBox::onSessionEnded(error_codes::SessionEndedCause)
{
    reject();
}

void SafeMessageBox::onMsgBoxDeleted()
{
    m_box = nullptr;
}

void SafeMessageBox::setWidth(int width)
{
    if (!m_box)
        return;
    // The width minus 55 pixels, or 55 when the width is below 55: 300 gives 245, and 40 gives 55.
    const int spacerWidth = width >= 55 ? width - 55 : 55;
    // Depends on QMessageBox laying itself out in a grid; otherwise the width is left as it is.
    auto* grid = qobject_cast<QGridLayout*>(m_box->layout());
    if (!grid) {
        LOG_ENTRY(DEBUG) << "setWidth"
                         << " cannot cast QLayout to a QGridLayout. Check Qt implementation of QMessageBox and see "
                            "if it is using a QGridLayout as a layout.";
        return;
    }
    auto* spacer = new QSpacerItem(spacerWidth, 0, QSizePolicy::Minimum, QSizePolicy::Expanding);
    // The spacer sits in a new row spanning all columns, so the box is at least spacerWidth wide;
    // each call adds another such row.
    grid->addItem(spacer, grid->rowCount(), 0, 1, grid->columnCount());
}

QPushButton* SafeMessageBox::addButton(const QString& text, QMessageBox::ButtonRole role)
{
    return m_box ? m_box->addButton(text, role) : nullptr;
}

QAbstractButton* SafeMessageBox::clickedButton() const
{
    return m_box ? m_box->clickedButton() : nullptr;
}

void SafeMessageBox::setDefaultButton(QPushButton* button)
{
    if (m_box && button)
        m_box->setDefaultButton(button);
}

void SafeMessageBox::setIconPixmap(const QPixmap& pixmap)
{
    if (m_box)
        m_box->setIconPixmap(pixmap);
}

void SafeMessageBox::setText(const QString& text)
{
    if (!m_box)
        return;
    // Plain text is applied again before each text until the owner calls setTextFormat.
    if (!m_formatChosen)
        m_box->setTextFormat(Qt::PlainText);
    m_box->setText(text);
}

void SafeMessageBox::setInformativeText(const QString& text)
{
    if (!m_box)
        return;
    m_box->setInformativeText(text);
    // The informative label is found by Qt's internal object name and given the main text's
    // format; if no such label is found, its format stays as it was.
    if (auto* label = m_box->findChild<QLabel*>(QStringLiteral("qt_msgbox_informativelabel")))
        label->setTextFormat(m_box->textFormat());
}

void SafeMessageBox::setTextFormat(Qt::TextFormat format)
{
    if (!m_box)
        return;
    m_formatChosen = true;
    m_box->setTextFormat(format);
}

void SafeMessageBox::setSizeGripEnabled(bool enabled)
{
    if (m_box)
        m_box->setSizeGripEnabled(enabled);
}

void SafeMessageBox::setWindowModality(Qt::WindowModality modality)
{
    if (m_box)
        m_box->setWindowModality(modality);
}

void SafeMessageBox::setWindowTitle(const QString& title)
{
    if (m_box)
        m_box->setWindowTitle(title);
}

void SafeMessageBox::setIcon(QMessageBox::Icon icon)
{
    if (m_box)
        m_box->setIcon(icon);
}

void SafeMessageBox::setObjectName(const QString& name)
{
    if (m_box)
        m_box->setObjectName(name);
}

void SafeMessageBox::setWindowFlags(Qt::WindowFlags flags)
{
    if (m_box)
        m_box->setWindowFlags(flags);
}

SafeMenu::SafeMenu(QWidget* parent)
    : QMenu(parent)
{
    connectSession();
}

SafeMenu::SafeMenu(const QString& title, QWidget* parent)
    : QMenu(title, parent)
{
    connectSession();
}

void SafeMenu::connectSession()
{
    // Each menu closes itself when the session ends.
    connect(session_manager::SessionManager::getInstance(), &session_manager::SessionManager::notifySessionEnded, this,
            &SafeMenu::onSessionEnded);
}

void SafeMenu::remAction(const SafeMenu::ActionType&) {}

void SafeMenu::onSessionEnded(error_codes::SessionEndedCause)
{
    close();
}

SafeFileDialog::SafeFileDialog(QWidget* parent, const QString& caption, const QString& directory,
                               const QString& filter, QString*)
    : QFileDialog(parent, caption, directory, filter)
{
}

SafeFileDialog::~SafeFileDialog()
{
    // Ends a still running exec() with Rejected before the dialog is destroyed.
    done(QDialog::Rejected);
}

void SafeFileDialog::closeDialog()
{
    reject();
}

QString SafeFileDialog::getName() const
{
    const QStringList files = selectedFiles();
    // The first selected path, or empty when nothing is selected.
    return files.isEmpty() ? QString() : files.first();
}

ShowFileDialog::ShowFileDialog(QWidget* parent, const QString& caption, const QString& directory,
                               const QString& filter, QString* selectedFilter)
    : m_dialog(new SafeFileDialog(parent, caption, directory, filter, selectedFilter))
{
    m_dialog->setWindowIcon(ImageGenerator::getInstance()->GetWindowIcon(ImageGenerator::ONLINE_WINDOW_ICON, 32));
    // The wrapper forgets the dialog when it is destroyed elsewhere, and closes and deletes it
    // when its parent goes.
    connect(m_dialog, &QObject::destroyed, this, &ShowFileDialog::onDestroyed);
    if (parent)
        connect(parent, &QObject::destroyed, this, &ShowFileDialog::onParentDestroyed);
}

ShowFileDialog::~ShowFileDialog()
{
    // Closes and deletes the dialog unless it is already gone, so it never outlives the wrapper.
    onParentDestroyed();
}

int ShowFileDialog::exec()
{
    return m_dialog ? m_dialog->exec() : 0;
}

QString ShowFileDialog::getName() const
{
    return m_dialog ? m_dialog->getName() : QString();
}

QString ShowFileDialog::selectedFilter() const
{
    return m_dialog ? m_dialog->selectedNameFilter() : QString();
}

void ShowFileDialog::setFileMode(QFileDialog::FileMode mode)
{
    if (m_dialog)
        m_dialog->setFileMode(mode);
}

void ShowFileDialog::setAcceptMode(QFileDialog::AcceptMode mode)
{
    if (m_dialog)
        m_dialog->setAcceptMode(mode);
}

void ShowFileDialog::setOptions(QFileDialog::Options options)
{
    if (m_dialog)
        m_dialog->setOptions(options);
}

void ShowFileDialog::setSheetWindow()
{
    if (m_dialog)
        Platform::getInstance()->setSheetWindow(m_dialog, false);
}

void ShowFileDialog::onParentDestroyed()
{
    if (!m_dialog)
        return;
    SafeFileDialog* dialog = m_dialog;
    // The pointer is cleared and the connections are cut before the delete, so onDestroyed is not
    // reached during it and a second call returns at once.
    m_dialog = nullptr;
    disconnect(dialog, nullptr, this, nullptr);
    dialog->closeDialog();
    delete dialog;
}

void ShowFileDialog::onDestroyed()
{
    m_dialog = nullptr;
}

} // namespace desktop_ui
