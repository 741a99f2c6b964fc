/*
 * Builds the progress sheet in code. Ui_ProgressDialog places three child widgets at fixed
 * positions inside a fixed-size window: a logo column, a row with a 16-pixel spinner and a text
 * label, and a row with Cancel at the right. ProgressDialog owns that layout object, passes Cancel
 * clicks on as cancelled, and owns the spinner animation. It also asks the platform helper for the
 * icon, shortcuts and sheet behaviour. Callers set the text, start or stop the spinner through
 * progess, and may disable or relabel the button.
 */
#include "ui/signup/progressdialog.h"

#include "ui/linux/platform.h"

#include <QCoreApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QMovie>
#include <QPushButton>
#include <QSpacerItem>
#include <QVBoxLayout>

namespace desktop_ui {

void Ui_ProgressDialog::setupUi(QWidget* dialog)
{
    // Keeps any object name the caller already gave the widget.
    if (dialog->objectName().isEmpty())
        dialog->setObjectName(QStringLiteral("ProgressDialog"));
    // The children below use absolute geometry inside this 262x100 size. The logo column spans x
    // 10 to 44. Both rows start at x 54 and are 200 wide, ending at 254 and leaving an 8-pixel
    // right margin.
    dialog->setFixedSize(262, 100);
    dialog->setWindowTitle(QStringLiteral("Dialog"));
    verticalLayoutWidget = new QWidget(dialog);
    verticalLayoutWidget->setObjectName(QStringLiteral("verticalLayoutWidget"));
    verticalLayoutWidget->setGeometry(10, 10, 34, 80);
    auto* verticalLayout = new QVBoxLayout(verticalLayoutWidget);
    verticalLayout->setSpacing(0);
    verticalLayout->setContentsMargins(0, 0, 0, 0);
    labelVelmoraLogo = new QLabel(verticalLayoutWidget);
    labelVelmoraLogo->setObjectName(QStringLiteral("labelVelmoraLogo"));
    // Fixed size plus scaled contents draws the logo at 32x32 whatever the image's own size.
    labelVelmoraLogo->setFixedSize(32, 32);
    labelVelmoraLogo->setPixmap(QPixmap(QStringLiteral(":/communities/velmora-community-32.png")));
    labelVelmoraLogo->setScaledContents(true);
    verticalLayout->addWidget(labelVelmoraLogo);
    // The expanding spacer takes the rest of the 80-pixel column, holding the logo at the top.
    verticalLayout->addItem(new QSpacerItem(20, 40, QSizePolicy::Minimum, QSizePolicy::Expanding));

    horizontalLayoutWidget = new QWidget(dialog);
    horizontalLayoutWidget->setObjectName(QStringLiteral("horizontalLayoutWidget"));
    horizontalLayoutWidget->setGeometry(54, 14, 200, 24);
    auto* horizontalLayout = new QHBoxLayout(horizontalLayoutWidget);
    horizontalLayout->setObjectName(QStringLiteral("horizontalLayout"));
    horizontalLayout->setContentsMargins(0, 0, 0, 0);
    labelProgressMovie = new QLabel(horizontalLayoutWidget);
    labelProgressMovie->setObjectName(QStringLiteral("labelProgressMovie"));
    labelProgressMovie->setFixedSize(16, 16);
    horizontalLayout->addWidget(labelProgressMovie);
    labelProgressText = new QLabel(horizontalLayoutWidget);
    labelProgressText->setObjectName(QStringLiteral("labelProgressText"));
    // Plain text keeps progress messages from being read as rich text.
    labelProgressText->setTextFormat(Qt::PlainText);
    // Stretch 1 gives the text all of the row's width beyond the 16-pixel spinner.
    horizontalLayout->addWidget(labelProgressText, 1);

    widget = new QWidget(dialog);
    widget->setObjectName(QStringLiteral("widget"));
    widget->setGeometry(54, 58, 200, 34);
    auto* horizontalLayout_2 = new QHBoxLayout(widget);
    horizontalLayout_2->setObjectName(QStringLiteral("horizontalLayout_2"));
    horizontalLayout_2->setContentsMargins(0, 0, 0, 0);
    // The expanding spacer pushes Cancel against the right edge.
    horizontalLayout_2->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    buttonCancel = new QPushButton(widget);
    buttonCancel->setObjectName(QStringLiteral("buttonCancel"));
    horizontalLayout_2->addWidget(buttonCancel);

    // Sets the initial label and button texts, which setText and setButtonText overwrite later.
    retranslateUi(dialog);
    QMetaObject::connectSlotsByName(dialog);
}

void Ui_ProgressDialog::retranslateUi(QWidget*)
{
    labelProgressText->setText(QCoreApplication::translate("ProgressDialog", "Creating new account..."));
    buttonCancel->setText(QCoreApplication::translate("ProgressDialog", "Cancel"));
}

ProgressDialog::ProgressDialog(QWidget* parent)
    : QWidget(parent)
    , m_ui(new Ui_ProgressDialog())
{
    m_ui->setupUi(this);
    // Signal-to-signal connection, so every Cancel click is re-emitted as cancelled.
    connect(m_ui->buttonCancel, &QPushButton::clicked, this, &ProgressDialog::cancelled);
    // The movie is parented to the dialog and is destroyed with it. It is not started here;
    // progess(true) starts it.
    m_movie = new QMovie(QStringLiteral(":/controls/progress-indicator-16.mng"), QByteArray(), this);
    m_ui->labelProgressMovie->setMovie(m_movie);
    Platform::getInstance()->resetWindowIcon(this);
    Platform::getInstance()->setWindowShortcuts(this);
    if (parent) {
        // A window of its own over its parent's window, not a child widget.
        setParent(parent, Qt::Dialog);
        Platform::getInstance()->setSheetWindow(this, false);
    } else {
        Platform::getInstance()->setSheetWindow(this, true);
    }
}

ProgressDialog::~ProgressDialog()
{
    // Only the plain layout struct is freed here. The widgets it points at are children of this
    // dialog, and Qt destroys them with it.
    delete m_ui;
}

void ProgressDialog::progess(bool running)
{
    // Acts only when the state must change. A paused movie does not count as running, so
    // progess(true) calls start on it and progess(false) leaves it paused.
    if (running && m_movie->state() != QMovie::Running)
        m_movie->start();
    else if (!running && m_movie->state() == QMovie::Running)
        m_movie->stop();
}

void ProgressDialog::setText(const QString& text)
{
    m_ui->labelProgressText->setText(text);
}

void ProgressDialog::disableButton(bool disable)
{
    // Inverted flag: disableButton(true) turns the button off.
    m_ui->buttonCancel->setEnabled(!disable);
}

void ProgressDialog::setButtonText(const QString& text)
{
    // A later retranslateUi call would put the text back to "Cancel".
    m_ui->buttonCancel->setText(text);
}

} // namespace desktop_ui
