// The Twitter page's controller. Whether the page is offered follows the
// Twitter gateway: it is, once that gateway was seen connected in this
// session.
#pragma once

#include <QObject>
#include <QPointer>

namespace desktop_ui {

class SettingTwitterWidget;

class SettingTwitterWidgetController : public QObject
{
    Q_OBJECT
public:
    explicit SettingTwitterWidgetController(SettingTwitterWidget* view);

    // Whether the page is offered: false without a Twitter gateway.
    bool isActive();
    // Forgets that the gateway was seen connected (the session ended).
    static void setTwitterDisabled();
    static bool isTwitterEnabled();

private:
    QPointer<SettingTwitterWidget> m_view;
};

} // namespace desktop_ui
