// One recipient in a line: the presence picture and the name of a JID, with
// a tool tip naming the contact, its network and its address. The JID is
// resolved to the signed-in user, to a roster contact or left a bare
// address; a resolved contact's name changes are followed.
#pragma once

#include <QWidget>

#include <memory>

class QHBoxLayout;
class QLabel;

namespace object_library {
class JabberId;
}
namespace shared {
class ContactBase;
}

namespace desktop_ui {

class Ui_ContactTinyStatusClass
{
public:
    QHBoxLayout* horizontalLayout = nullptr;
    QLabel* lblGatewayIcon = nullptr;
    QLabel* lblUsername = nullptr;

    void setupUi(QWidget* widget);
    void retranslateUi(QWidget* widget);
};

class ContactTinyStatus : public QWidget, public Ui_ContactTinyStatusClass
{
    Q_OBJECT
public:
    // The flags: whether the presence picture shows, the short form (names
    // cut at 40 characters instead of elided to the width) and whether a
    // comma follows the name.
    ContactTinyStatus(std::shared_ptr<object_library::JabberId> jid, bool showPicture, bool shortForm,
                      bool trailingComma, QWidget* parent);
    ~ContactTinyStatus() override;

    void updateData();

public Q_SLOTS:
    void onContactUpdate(const shared::ContactBase& contact);
    void onSizeUpdate(int width);

protected:
    void changeEvent(QEvent* event) override;

private:
    void showName(const QString& name);
    void showToolTip(const QString& name);

    std::shared_ptr<object_library::JabberId> m_jid;
    std::shared_ptr<shared::ContactBase> m_contact;
    bool m_shortForm = false;
    bool m_trailingComma = false;
};

} // namespace desktop_ui
