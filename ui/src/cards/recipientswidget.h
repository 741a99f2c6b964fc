// The recipients panel: one small card per recipient (name, the network's
// icon and, when asked, the presence icon), flowing left to right. It shows
// the cards in a plain area while they fit its maximum height, and in a
// scrolling area when they outgrow it; a minimum height above 0 tells the
// caller that the panel is in its scrolling form.
//
// Written ahead of the contact cards: the cards are plain until that area
// gives them their finished look.
#pragma once

#include <QList>
#include <QStringList>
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
    // The plain area's maximum height.
    static constexpr int PLAIN_AREA_MAXIMUM_HEIGHT = 72;

    explicit RecipientsWidget(QWidget* parent);
    ~RecipientsWidget() override;

    void initToContacts(QList<std::shared_ptr<object_library::JabberId>> jids, bool const& showStatus);
    void checkContactsHeight();
    void setPreview();

    // The names on the cards, in order.
    QStringList names() const;
    bool isScrolling() const;

private:
    void clearCards();

    QWidget* m_plainArea = nullptr;
    FlowLayout* m_plainLayout = nullptr;
    QScrollArea* m_scrollArea = nullptr;
    QWidget* m_scrollContents = nullptr;
    FlowLayout* m_scrollLayout = nullptr;
    QList<QWidget*> m_cards;
    QStringList m_names;
};

} // namespace desktop_ui
