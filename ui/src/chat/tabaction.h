// The overflow menu of a tab bar: one widget action whose widget lists, below
// an entry repeating the last tab in the bar, the tabs that do not fit.
#pragma once

#include <QPointer>
#include <QScrollArea>
#include <QString>
#include <QWidgetAction>

class QVBoxLayout;

namespace desktop_ui {

class PrettyTab;

// The list inside the menu: the first entry, then the hidden tabs.
class TabActionWidget : public QScrollArea
{
    Q_OBJECT
public:
    static constexpr int MENU_ITEM_HEIGHT = 20;

    explicit TabActionWidget(QWidget* parent);
    ~TabActionWidget() override;

    // Shows the tab's text, icon and animation file (not started) in the
    // first entry; nothing for a null tab.
    void setFirstTabData(const PrettyTab* tab);
    PrettyTab* firstTab() const { return m_firstTab; }

    // Marks the tab hidden and appends it to the list, shown.
    void addWidget(PrettyTab* tab);
    void removeWidget(PrettyTab* tab);
    // The tabs in the list after the first entry, top to bottom.
    QList<PrettyTab*> listedTabs() const;

Q_SIGNALS:
    void notifyFirstTabClicked();

private:
    QWidget* m_menuWidget = nullptr;
    QVBoxLayout* m_layout = nullptr;
    PrettyTab* m_firstTab = nullptr;
};

class TabAction : public QWidgetAction
{
    Q_OBJECT
public:
    explicit TabAction(QObject* parent);
    ~TabAction() override;

    void setSize(int width, int height);
    void addWidget(PrettyTab* tab);
    void removeWidget(PrettyTab* tab);
    void setActiveTab(const QString& data) { m_activeTab = data; }
    QString activeTab() const { return m_activeTab; }
    void setFirstTabData(const PrettyTab* tab);
    TabActionWidget* entryWidget() const { return m_widget; }

Q_SIGNALS:
    void notifyFirstTabClicked();

protected:
    QWidget* createWidget(QWidget* parent) override;
    void deleteWidget(QWidget* widget) override;

private:
    // The menu owns the widget it asked for and may delete it first.
    QPointer<TabActionWidget> m_widget;
    QString m_activeTab;
};

} // namespace desktop_ui
