// The compose step of the send-file-or-message wizard: the recipients
// panel, the chosen file (icon, name and size) with "Choose file...", and
// the text box. Its controller keeps the chosen path, rescales the text
// limit by the first text typed, and tells the wizard whether "Send" may be
// pressed.
#pragma once

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <memory>

class QFrame;
class QGridLayout;
class QHBoxLayout;
class QLabel;
class QPushButton;
class QSpacerItem;
class QVBoxLayout;

namespace shared {
class ContactBase;
}

namespace desktop_ui {

class RecipientsWidget;
class SendMessageTextEdit;

class SendMessageWidget : public QWidget
{
    Q_OBJECT
public:
    explicit SendMessageWidget(QWidget* parent);
    ~SendMessageWidget() override;

    QVBoxLayout* verticalLayout_4 = nullptr;
    QFrame* frame = nullptr;
    QGridLayout* gridLayout_4 = nullptr;
    RecipientsWidget* widgetTo = nullptr;
    QLabel* lblFile = nullptr;
    QFrame* frmFile = nullptr;
    QHBoxLayout* horizontalLayout = nullptr;
    QLabel* lblFileIcon = nullptr;
    QWidget* frmFileVertical = nullptr;
    QLabel* lblFilename = nullptr;
    QLabel* lblFileSize = nullptr;
    QPushButton* btnChooseFile = nullptr;
    QVBoxLayout* verticalLayout_message = nullptr;
    QLabel* lblEnterMessage = nullptr;
    SendMessageTextEdit* txtMessageData = nullptr;
    QLabel* lblMaxLength = nullptr;
    QSpacerItem* verticalSpacer = nullptr;

    void retranslateUi();

Q_SIGNALS:
    void widgetResize();

protected:
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;
};

class SendMessageWidgetController : public QObject
{
    Q_OBJECT
public:
    // The text box's limit before the first text is typed, and the number
    // of bytes the limit is scaled from.
    static constexpr int INITIAL_MAXIMUM_TEXT_LENGTH = 1500;
    static constexpr int TEXT_LIMIT_BYTES = 1600;
    static constexpr int SCROLLING_TEXT_HEIGHT = 80;
    static constexpr int MAXIMUM_TEXT_HEIGHT = 380;

    explicit SendMessageWidgetController(SendMessageWidget* page);
    ~SendMessageWidgetController() override;

    QString getMessage() const;
    QString getFilePath() const { return m_filePath; }
    void setFilePath(QString const& path);
    void initToContacts(QList<std::shared_ptr<shared::ContactBase>> contacts);

    SendMessageWidget* page() const { return m_page; }
    bool eventFilter(QObject* watched, QEvent* event) override;

Q_SIGNALS:
    void filePathHasFile(bool hasFile);
    void textMessageHasText(bool hasText);

public Q_SLOTS:
    void onTextMessageDataChanged();
    void onChooseFile();
    void onWidgetResize();

private:
    QPointer<SendMessageWidget> m_page;
    QString m_filePath;
    bool m_firstEdit = true;
};

} // namespace desktop_ui
