/*
 * Builds the Twitter page by hand on a grid: labels in column 0, inputs in column 1, the Connect
 * button in column 2, and a stretching column 3 that keeps everything pressed to the left. Row 0
 * holds the error line, rows 1 and 2 the username and password, row 3 a busy bar, row 4 a status
 * icon and text, and row 5 the tweet option. Visible texts come from retranslate(), which the
 * constructor calls last and changeEvent() calls again on each language change.
 */
#include "ui/preferences/settingtwitterwidget.h"

#include <QCoreApplication>
#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QVBoxLayout>

namespace desktop_ui {

namespace {

QString twitterFormText(const char* text)
{
    return QCoreApplication::translate("SettingTwitterWidgetClass", text);
}

// Every label of the page is made here, so each gets its object name and plain-text format the
// same way.
QLabel* twitterFormLabel(QWidget* parent, const char* name)
{
    auto* label = new QLabel(parent);
    label->setObjectName(QString::fromLatin1(name));
    // The gateway's error and status texts land here: never rich text.
    label->setTextFormat(Qt::PlainText);
    return label;
}

} // namespace

SettingTwitterWidget::SettingTwitterWidget(QWidget* parent)
    : QWidget(parent)
{
    if (objectName().isEmpty())
        setObjectName(QStringLiteral("SettingTwitterWidgetClass"));
    // The minimum of 610×170 and the maximum height of 170 pin the height while the width may
    // still grow.
    resize(610, 170);
    setMinimumSize(610, 170);
    setMaximumHeight(170);

    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(50, 20, 0, 4);
    auto* grid = new QGridLayout;
    grid->setHorizontalSpacing(10);
    grid->setVerticalSpacing(8);
    outer->addLayout(grid);
    outer->addStretch(1);

    lblError = twitterFormLabel(this, "lblError");
    // This text is set once here and not in retranslate(), so a language change leaves it as it
    // is; the fixed 15-pixel height and no word wrap hold it to a single line.
    lblError->setText(QStringLiteral("Unable to connect to Google, please try again."));
    lblError->setFixedHeight(15);
    QFont small = lblError->font();
    small.setPointSize(11);
    lblError->setFont(small);
    lblError->setWordWrap(false);
    // The "style" dynamic property lets a style sheet pick out error messages.
    lblError->setProperty("style", QStringLiteral("errorMessage"));
    grid->addWidget(lblError, 0, 1, 1, 3);

    lblUsername = twitterFormLabel(this, "lblUsername");
    lblUsername->setMinimumWidth(140);
    lblUsername->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    grid->addWidget(lblUsername, 1, 0);
    txtUsername = new QLineEdit(this);
    txtUsername->setObjectName(QStringLiteral("txtUsername"));
    txtUsername->setMinimumWidth(190);
    grid->addWidget(txtUsername, 1, 1);

    lblPassword = twitterFormLabel(this, "lblPassword");
    lblPassword->setMinimumWidth(140);
    lblPassword->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    grid->addWidget(lblPassword, 2, 0);
    txtPassword = new QLineEdit(this);
    txtPassword->setObjectName(QStringLiteral("txtPassword"));
    txtPassword->setMinimumWidth(190);
    txtPassword->setEchoMode(QLineEdit::Password);
    grid->addWidget(txtPassword, 2, 1);
    btnConnect = new QPushButton(this);
    btnConnect->setObjectName(QStringLiteral("btnConnect"));
    btnConnect->setMinimumSize(85, 32);
    btnConnect->setFocusPolicy(Qt::StrongFocus);
    grid->addWidget(btnConnect, 2, 2);
    // Enter in the password field acts as a click on Connect, so every handler of the button's
    // clicked signal runs for it too.
    connect(txtPassword, &QLineEdit::returnPressed, btnConnect, &QPushButton::click);

    progress = new QProgressBar(this);
    progress->setObjectName(QStringLiteral("progress"));
    // A 0..0 range turns the bar into an endless busy indicator with no percentage.
    progress->setRange(0, 0);
    progress->setTextVisible(false);
    progress->setMinimumWidth(190);
    progress->setFixedHeight(10);
    grid->addWidget(progress, 3, 1);

    auto* statusRow = new QHBoxLayout;
    statusRow->setSpacing(3);
    lblStatusCheck = twitterFormLabel(this, "lblStatusCheck");
    lblStatusCheck->setFixedSize(16, 20);
    lblStatus = twitterFormLabel(this, "lblStatus");
    statusRow->addWidget(lblStatusCheck);
    statusRow->addWidget(lblStatus);
    statusRow->addStretch(1);
    grid->addLayout(statusRow, 4, 1, 1, 3);

    chkPostTweets = new QCheckBox(this);
    chkPostTweets->setObjectName(QStringLiteral("chkPostTweets"));
    grid->addWidget(chkPostTweets, 5, 1, 1, 3);
    // Column 3 takes all spare width, so the form stays left-aligned as the page widens.
    grid->setColumnStretch(3, 1);

    retranslate();
}

void SettingTwitterWidget::retranslate()
{
    lblUsername->setText(twitterFormText("Twitter username:"));
    lblPassword->setText(twitterFormText("Password:"));
    btnConnect->setText(twitterFormText("Connect"));
    lblStatus->setText(twitterFormText("Connected to Twitter"));
    chkPostTweets->setText(twitterFormText("Post my personal message updates as tweets"));
}

void SettingTwitterWidget::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::LanguageChange) {
        retranslate();
        // The check icon is cleared only here and not in retranslate(), so the constructor's first
        // call leaves it alone while every language change empties it.
        lblStatusCheck->clear();
    }
    // Passing the event on keeps QWidget's own handling of every change type, this one included.
    QWidget::changeEvent(event);
}

} // namespace desktop_ui
