// Questions and menus that belong to the signed-in session: the end of the
// session withdraws them, and a box or dialog destroyed with its window
// (also while it waits for an answer) leaves a harmless wrapper behind.
#pragma once

#include <QFileDialog>
#include <QMenu>
#include <QMessageBox>
#include <QObject>
#include <QPointer>

#include "error_codes/errorcodes.h"

namespace desktop_ui {

class SafeMessageBox : public QObject
{
    Q_OBJECT
public:
    explicit SafeMessageBox(QWidget* parent);
    SafeMessageBox(QWidget* parent, QMessageBox::Icon icon, const QString& title, const QString& text,
                   QMessageBox::StandardButtons buttons = QMessageBox::NoButton,
                   Qt::WindowFlags flags = Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint);
    ~SafeMessageBox() override;

    void setWindowIcon();
    int exec();
    void reject();
    void setWidth(int width);

    QPushButton* addButton(const QString& text, QMessageBox::ButtonRole role);
    QAbstractButton* clickedButton() const;
    void setDefaultButton(QPushButton* button);
    void setIconPixmap(const QPixmap& pixmap);
    // Shown as plain text unless the owner chose another format.
    void setText(const QString& text);
    void setInformativeText(const QString& text);
    void setTextFormat(Qt::TextFormat format);
    void setSizeGripEnabled(bool enabled);
    void setWindowModality(Qt::WindowModality modality);
    void setWindowTitle(const QString& title);
    void setIcon(QMessageBox::Icon icon);
    void setObjectName(const QString& name);
    void setWindowFlags(Qt::WindowFlags flags);

    // The box, null once it is gone.
    QMessageBox* box() const { return m_box; }
    // How many application-modal boxes are running (nested loops).
    static int applicationModalDepth();

public Q_SLOTS:
    void onMsgBoxDeleted();
    void onSessionEnded(error_codes::SessionEndedCause cause);

private:
    void initialize(QWidget* parent);

    QPointer<QMessageBox> m_box;
    bool m_formatChosen = false;
};

class SafeMenu : public QMenu
{
    Q_OBJECT
public:
    // One bit per action of the contact and phone-entry menus; 1 and
    // 0x2000 are not used.
    enum ActionType {
        NoAction = 0,
        ACTION_CHAT = 0x2,
        ACTION_CALL = 0x4,
        ACTION_SEND_MESSAGE = 0x8,
        ACTION_SEND_FILE = 0x10,
        ACTION_VIEW_PROFILE = 0x20,
        ACTION_REMOVE_FROM_GROUP = 0x40,
        ACTION_DELETE = 0x80,
        ACTION_EDIT = 0x100,
        ACTION_SEND_CONTACTS = 0x200,
        ACTION_MOVE_TO_GROUP = 0x400,
        ACTION_COPY_TO_GROUP = 0x800,
        ACTION_ADD_PARTICIPANT = 0x1000,
        ACTION_START_GROUPCHAT = 0x4000,
    };
    Q_DECLARE_FLAGS(ActionTypes, ActionType)

    explicit SafeMenu(QWidget* parent = nullptr);
    SafeMenu(const QString& title, QWidget* parent = nullptr);

    virtual void remAction(const SafeMenu::ActionType& action);

public Q_SLOTS:
    void onSessionEnded(error_codes::SessionEndedCause cause);

private:
    void connectSession();
};

class SafeFileDialog : public QFileDialog
{
public:
    SafeFileDialog(QWidget* parent, const QString& caption, const QString& directory, const QString& filter,
                   QString* selectedFilter);
    ~SafeFileDialog() override;
    void closeDialog();
    QString getName() const;
};

class ShowFileDialog : public QObject
{
    Q_OBJECT
public:
    ShowFileDialog(QWidget* parent, const QString& caption, const QString& directory, const QString& filter,
                   QString* selectedFilter);
    ~ShowFileDialog() override;

    int exec();
    QString getName() const;
    QString selectedFilter() const;
    void setFileMode(QFileDialog::FileMode mode);
    void setAcceptMode(QFileDialog::AcceptMode mode);
    void setOptions(QFileDialog::Options options);
    void setSheetWindow();
    SafeFileDialog* dialog() const { return m_dialog; }

public Q_SLOTS:
    void onParentDestroyed();
    void onDestroyed();

private:
    SafeFileDialog* m_dialog = nullptr;
};

} // namespace desktop_ui

Q_DECLARE_OPERATORS_FOR_FLAGS(desktop_ui::SafeMenu::ActionTypes)
