#include "ui/preferences/settingtwitterwidget.h"

#include <QCoreApplication>
#include <QVBoxLayout>

namespace desktop_ui {

SettingTwitterWidget::SettingTwitterWidget(QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("SettingTwitterWidgetClass"));
    setMinimumSize(610, 170);
    setMaximumHeight(170);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(50, 20, 0, 4);
    lblNotice = new QLabel(this);
    lblNotice->setObjectName(QStringLiteral("lblNotice"));
    lblNotice->setTextFormat(Qt::PlainText);
    lblNotice->setAlignment(Qt::AlignCenter);
    lblNotice->setText(QCoreApplication::translate("SettingTwitterWidgetClass", "Twitter"));
    layout->addWidget(lblNotice);
}

} // namespace desktop_ui
