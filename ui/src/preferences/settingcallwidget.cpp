#include "ui/preferences/settingcallwidget.h"

#include <QCoreApplication>
#include <QVBoxLayout>

namespace desktop_ui {

SettingCallWidget::SettingCallWidget(QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("SettingCallWidgetClass"));
    setMinimumSize(600, 384);
    auto* layout = new QVBoxLayout(this);
    lblNotice = new QLabel(this);
    lblNotice->setObjectName(QStringLiteral("lblNotice"));
    lblNotice->setTextFormat(Qt::PlainText);
    lblNotice->setAlignment(Qt::AlignCenter);
    lblNotice->setText(QCoreApplication::translate("SettingCallWidgetClass", "Call settings"));
    layout->addWidget(lblNotice);
}

SettingCallWidgetController::SettingCallWidgetController(SettingCallWidget* view, bool applyAtOnce)
    : m_view(view)
    , m_applyAtOnce(applyAtOnce)
{
    if (view)
        setParent(view);
}

void SettingCallWidgetController::saveCallPage()
{
}

} // namespace desktop_ui
