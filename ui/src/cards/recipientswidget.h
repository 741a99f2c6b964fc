// The recipients panel of the send wizard and the message preview: one
// compact contact status per recipient, flowing left to right and wrapping,
// moved into a scrolling area when the cards need more height than the
// plain area allows.
#pragma once

#include <QList>
#include <QPointer>
#include <QWidget>

#include <memory>

class QGridLayout;
class QScrollArea;

namespace object_library {
class JabberId;
}

namespace desktop_ui {

class FlowLayout;

class Ui_RecipientsWidgetClass
{
public:
    QGridLayout* gridLayout_2 = nullptr;
    QWidget* frmTo = nullptr;
    QScrollArea* scrollAreaFrmTo = nullptr;
    QWidget* scrollAreaWidgetFrmTo = nullptr;
    QGridLayout* gridLayout = nullptr;
    QWidget* frmToWithScroll = nullptr;

    void setupUi(QWidget* widget);
};

class RecipientsWidget : public QWidget, public Ui_RecipientsWidgetClass
{
    Q_OBJECT
public:
    explicit RecipientsWidget(QWidget* parent);
    ~RecipientsWidget() override;

    void initToContacts(QList<std::shared_ptr<object_library::JabberId>> jids, bool const& showPictures);
    void checkContactsHeight();
    void setPreview();

    // The names on the cards as shown, in order.
    QStringList cardNames() const;
    bool isScrolling() const;

Q_SIGNALS:
    void notifyResize(int width);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void placeFlow(QWidget* area);
    void dropFlow();

    bool m_resized = false;
    QPointer<FlowLayout> m_flow;
    // Holds the flow layout while the panel is rebuilt.
    QWidget* m_parking = nullptr;
};

} // namespace desktop_ui
