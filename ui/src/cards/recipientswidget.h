// The recipients panel of the send wizard and the message preview: one
// small card per recipient (name, network icon and, when asked, presence) in
// a flowing layout, moved into a scrolling area when the cards need more
// height than the plain area allows. Written early for the message preview:
// only what the preview uses so far.
#pragma once

#include <QList>
#include <QWidget>

#include <memory>

class QScrollArea;

namespace object_library {
class JabberId;
}

namespace desktop_ui {

class FlowLayout;

class RecipientsWidget : public QWidget
{
    Q_OBJECT
public:
    explicit RecipientsWidget(QWidget* parent);

    void initToContacts(QList<std::shared_ptr<object_library::JabberId>> jids, bool const& showStatus);
    void checkContactsHeight();
    void setPreview();

    // The names on the cards, in order.
    QStringList cardNames() const;
    bool isScrolling() const { return minimumHeight() > 0; }

private:
    QWidget* m_plainArea = nullptr;
    QScrollArea* m_scrollArea = nullptr;
    QWidget* m_cards = nullptr;
    FlowLayout* m_flow = nullptr;
    int m_plainMaximum = 60;
};

} // namespace desktop_ui
