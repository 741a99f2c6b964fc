#include "ui/preferences/settingvoicewidget.h"

#include <QCoreApplication>
#include <QVBoxLayout>

namespace desktop_ui {

SettingVoiceWidget::SettingVoiceWidget(QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("SettingVoiceWidgetClass"));
    setMinimumSize(548, 129);
    auto* layout = new QVBoxLayout(this);
    lblNotice = new QLabel(this);
    lblNotice->setObjectName(QStringLiteral("lblNotice"));
    lblNotice->setTextFormat(Qt::PlainText);
    lblNotice->setAlignment(Qt::AlignCenter);
    lblNotice->setText(QCoreApplication::translate("SettingVoiceWidgetClass", "Audio settings"));
    layout->addWidget(lblNotice);
}

} // namespace desktop_ui
