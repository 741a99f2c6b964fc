/*
 * Builds the overflow list of a tab bar. TabActionWidget is a scroll area around a vertical
 * layout: the first item is a fixed-height entry that copies another tab's look, and the items
 * after it are tabs passed in through addWidget. TabAction is the widget action that creates this
 * list once, when the menu asks for it. It forwards size, add, remove and first-entry calls to the
 * list and passes on the first entry's click. Each forwarded call does nothing while no list
 * exists.
 */
#include "ui/chat/tabaction.h"

#include <QVBoxLayout>

#include "ui/chat/prettytab.h"

namespace desktop_ui {

TabActionWidget::TabActionWidget(QWidget* parent)
    : QScrollArea(parent)
{
    // Only vertical scrolling is allowed. A resizable inner widget keeps the width of the
    // viewport.
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setWidgetResizable(true);
    m_menuWidget = new QWidget(this);
    m_menuWidget->setObjectName(QStringLiteral("menuWidget"));
    m_menuWidget->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    m_layout = new QVBoxLayout(m_menuWidget);
    m_layout->setObjectName(QStringLiteral("verticalLayout"));
    m_layout->setSpacing(0);
    m_layout->setContentsMargins(0, 0, 0, 0);
    // The menu widget's minimum and maximum size now follow the entries in the layout, so the
    // scroll area sees the list's full height.
    m_layout->setSizeConstraint(QLayout::SetMinAndMaxSize);

    // The entry starts with empty text, icon and animation. setFirstTabData fills them in later.
    m_firstTab = new PrettyTab(m_menuWidget, QString(), QString(), QString(), QString());
    m_firstTab->setObjectName(QStringLiteral("FirstTabInMenu"));
    m_firstTab->setFixedHeight(MENU_ITEM_HEIGHT);
    // Marked hidden, so that its close button stays hidden.
    m_firstTab->setTabHidden(true);
    m_layout->addWidget(m_firstTab);
    connect(m_firstTab, &PrettyTab::clicked, this, &TabActionWidget::notifyFirstTabClicked);
    setWidget(m_menuWidget);
}

TabActionWidget::~TabActionWidget()
{
    if (m_firstTab)
        m_firstTab->deleteLater();
}

void TabActionWidget::setFirstTabData(const PrettyTab* tab)
{
    if (!tab || !m_firstTab)
        return;
    m_firstTab->setText(tab->getText());
    m_firstTab->setIcon(tab->getIconPath());
    m_firstTab->setMovie(tab->getMovieName());
    m_firstTab->show();
}

void TabActionWidget::addWidget(PrettyTab* tab)
{
    if (!tab)
        return;
    tab->setTabHidden(true);
    // The layout is updated at once, not on the next event pass, so a menu that is already open
    // resizes to fit the new entry.
    m_layout->addWidget(tab);
    tab->show();
    m_menuWidget->updateGeometry();
    m_layout->activate();
}

void TabActionWidget::removeWidget(PrettyTab* tab)
{
    // Only takes the tab out of the layout. The tab is not hidden or deleted, and the caller keeps
    // it.
    if (tab)
        m_layout->removeWidget(tab);
}

QList<PrettyTab*> TabActionWidget::listedTabs() const
{
    QList<PrettyTab*> tabs;
    for (int i = 0; i < m_layout->count(); ++i) {
        // Layout items without a widget, widgets that are not tabs, and the first entry are all
        // skipped.
        auto* tab = qobject_cast<PrettyTab*>(m_layout->itemAt(i)->widget());
        if (tab && tab != m_firstTab)
            tabs.append(tab);
    }
    return tabs;
}

TabAction::TabAction(QObject* parent)
    : QWidgetAction(parent)
{
}

TabAction::~TabAction()
{
    if (m_widget) {
        m_widget->hide();
        m_widget->deleteLater();
    }
}

QWidget* TabAction::createWidget(QWidget* parent)
{
    // Created once. Later calls return the same widget, whatever parent they pass.
    if (!m_widget) {
        m_widget = new TabActionWidget(parent);
        connect(m_widget, &TabActionWidget::notifyFirstTabClicked, this, &TabAction::notifyFirstTabClicked);
        m_widget->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    }
    return m_widget;
}

void TabAction::deleteWidget(QWidget* widget)
{
    // deleteLater only deletes the widget later, so the QPointer would still point to it until
    // then. Clearing it here makes the forwarding calls stop at once.
    if (widget == m_widget)
        m_widget = nullptr;
    widget->hide();
    widget->deleteLater();
}

void TabAction::setSize(int width, int height)
{
    if (m_widget)
        m_widget->setFixedSize(width, height);
}

void TabAction::addWidget(PrettyTab* tab)
{
    if (m_widget)
        m_widget->addWidget(tab);
}

void TabAction::removeWidget(PrettyTab* tab)
{
    if (m_widget)
        m_widget->removeWidget(tab);
}

void TabAction::setFirstTabData(const PrettyTab* tab)
{
    if (m_widget)
        m_widget->setFirstTabData(tab);
}

} // namespace desktop_ui
