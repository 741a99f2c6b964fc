// The hover card beside the main window as the contact-list controller uses
// it. The card's content comes with the contact pane; until then the card is
// an empty frameless widget that remembers the row it was given.
#pragma once

#include "ui/popoutcontroller.h"

#include <QPointer>
#include <QWidget>

#include <memory>

namespace desktop_ui {

class ContactListItemBase;

class ContactPopoutWidget : public QWidget
{
    Q_OBJECT
public:
    explicit ContactPopoutWidget(QWidget* parent = nullptr);
};

class ContactPopoutWidgetControllerBase : public QObject, public PopoutController
{
    Q_OBJECT
public:
    virtual void showItem(std::shared_ptr<ContactListItemBase> item) = 0;
    virtual std::shared_ptr<ContactListItemBase> getItem() const = 0;
    virtual void setCompactMode(bool compact) = 0;
    virtual bool needToKeepShowingPopout() const = 0;
    virtual int getContactPopoutHeight() const = 0;
    virtual int getContactPopoutWidth() const = 0;
};

class ContactPopoutWidgetController : public ContactPopoutWidgetControllerBase
{
    Q_OBJECT
public:
    explicit ContactPopoutWidgetController(ContactPopoutWidget* widget);
    ~ContactPopoutWidgetController() override;

    QWidget* getWidget() const override { return m_widget; }
    void changeSide(bool left) override { m_left = left; }
    void showItem(std::shared_ptr<ContactListItemBase> item) override { m_item = std::move(item); }
    std::shared_ptr<ContactListItemBase> getItem() const override { return m_item; }
    void setCompactMode(bool compact) override { m_compact = compact; }
    bool needToKeepShowingPopout() const override;
    int getContactPopoutHeight() const override { return 200; }
    int getContactPopoutWidth() const override { return 250; }

private:
    QPointer<ContactPopoutWidget> m_widget;
    std::shared_ptr<ContactListItemBase> m_item;
    bool m_left = true;
    bool m_compact = false;
};

} // namespace desktop_ui
