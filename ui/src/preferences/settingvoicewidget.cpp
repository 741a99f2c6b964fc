/*
 * Lays out the Audio page in code: a framed panel with a centred error line above a form of
 * speaker and microphone lists and a test-call button, then sets its texts. SettingVoiceWidget
 * builds itself through the Ui class it inherits and adds two helpers that put a running number in
 * front of a device name and take it off again.
 */
#include "ui/preferences/settingvoicewidget.h"

#include <QCoreApplication>
#include <QVBoxLayout>

namespace desktop_ui {

void Ui_SettingVoiceWidgetClass::setupUi(QWidget* page)
{
    if (page->objectName().isEmpty())
        page->setObjectName(QStringLiteral("SettingVoiceWidgetClass"));
    page->resize(548, 130);
    page->setMinimumSize(548, 129);
    auto* outer = new QVBoxLayout(page);
    outer->setContentsMargins(0, 0, 0, 0);
    frmCentral = new QFrame(page);
    frmCentral->setObjectName(QStringLiteral("frmCentral"));
    frmCentral->setFrameShape(QFrame::StyledPanel);
    frmCentral->setFrameShadow(QFrame::Raised);
    outer->addWidget(frmCentral);
    auto* inner = new QVBoxLayout(frmCentral);
    lblAudioNotFound = new QLabel(frmCentral);
    lblAudioNotFound->setObjectName(QStringLiteral("lblAudioNotFound"));
    lblAudioNotFound->setAlignment(Qt::AlignCenter);
    // Plain text, so the label never reads its messages as markup.
    lblAudioNotFound->setTextFormat(Qt::PlainText);
    lblAudioNotFound->setProperty("style", QStringLiteral("errorMessage"));
    inner->addWidget(lblAudioNotFound);
    formLayout = new QFormLayout();
    lblSpeaker = new QLabel(frmCentral);
    lblSpeaker->setObjectName(QStringLiteral("lblSpeaker"));
    lblSpeaker->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    cmbSpeaker = new QComboBox(frmCentral);
    cmbSpeaker->setObjectName(QStringLiteral("cmbSpeaker"));
    cmbSpeaker->setMinimumWidth(186);
    formLayout->addRow(lblSpeaker, cmbSpeaker);
    lblMicrophone = new QLabel(frmCentral);
    lblMicrophone->setObjectName(QStringLiteral("lblMicrophone"));
    lblMicrophone->setMinimumWidth(118);
    lblMicrophone->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    cmbMicrophone = new QComboBox(frmCentral);
    cmbMicrophone->setObjectName(QStringLiteral("cmbMicrophone"));
    cmbMicrophone->setMinimumWidth(186);
    formLayout->addRow(lblMicrophone, cmbMicrophone);
    btnTest = new QPushButton(frmCentral);
    btnTest->setObjectName(QStringLiteral("btnTest"));
    btnTest->setMinimumSize(60, 23);
    // An empty label keeps the test button in the list column, under the two lists.
    formLayout->addRow(QString(), btnTest);
    formLayout->setLabelAlignment(Qt::AlignRight | Qt::AlignVCenter);
    inner->addLayout(formLayout);
    retranslateUi(page);
}

void Ui_SettingVoiceWidgetClass::retranslateUi(QWidget* page)
{
    // All texts are looked up under the "SettingVoiceWidgetClass" context; the window title below
    // is set without translation.
    const auto text = [](const char* source) {
        return QCoreApplication::translate("SettingVoiceWidgetClass", source);
    };
    page->setWindowTitle(QStringLiteral("SettingVoiceWidget"));
    lblAudioNotFound->setText(text("Audio Devices not found. Are your Speaker and Microphone plugged in?"));
    lblSpeaker->setText(text("Audio Output (During  Call):"));
    lblMicrophone->setText(text("Microphone:"));
    btnTest->setText(text("Make Test Call"));
}

SettingVoiceWidget::SettingVoiceWidget(QWidget* parent)
    : QWidget(parent)
{
    setupUi(this);
}

QString SettingVoiceWidget::addPrefix(const QString& name, int index)
{
    // Numbering starts at one: index 0 and "Speakers" give "1-Speakers".
    return QString::number(index + 1) + QLatin1Char('-') + name;
}

QString SettingVoiceWidget::removePrefix(const QString& text)
{
    // Only the first dash counts: "2-Line-In" gives "Line-In", an unnumbered "Line-In" also loses
    // its start and gives "In", and "Mic" has no dash and comes back whole.
    const int dash = text.indexOf(QLatin1Char('-'));
    return dash < 0 ? text : text.mid(dash + 1);
}

} // namespace desktop_ui
