// What the hover-card tests share: contacts and phone-book entries in the
// states the card tells apart, the signed-in user (whose call capability the
// contacts' call bit depends on), a paid-call rate service the test answers
// by hand, and a card with its controller whose timers fire at once.
#pragma once

#include "account_manager/accountmanager.h"
#include "account_manager/currentuserimplementation.h"
#include "object_library/availabilitydata.h"
#include "object_library/jabberid.h"
#include "object_library/phonebookentry.h"
#include "object_library/phonebooknumber.h"
#include "object_library/rosteritemdata.h"
#include "roster/contact.h"
#include "settings/settingsmanager.h"
#include "shared_holders/jabberuser.h"
#include "ui/contactlist/contactitem.h"
#include "ui/contactlist/contactpopoutwidget.h"
#include "ui/contactlist/contactpopoutwidgetcontroller.h"
#include "ui/contactlist/phoneitem.h"

#include <QLabel>
#include <QPushButton>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

namespace card_testing {

using desktop_ui::ContactPopoutWidget;
using desktop_ui::ContactPopoutWidgetController;
using object_library::PhonebookEntry;
using object_library::PhonebookNumber;

// The account manager keeps its user for its subclasses only.
struct AccountAccess : account_manager::AccountManager {
    static void setCurrentUser(std::shared_ptr<account_manager::CurrentUser> user)
    {
        account_manager::AccountManager::getInstance()->*(&AccountAccess::m_currentUser) = std::move(user);
    }
};

// A roster contact; without show it has no presence at all.
inline std::shared_ptr<roster::Contact> makeContact(const QString& jidText, const QString& name,
                                                    const QString& subscription, const char* show,
                                                    unsigned long capabilities = 0,
                                                    const QString& personalMessage = QString())
{
    const auto jid = std::make_shared<object_library::JabberId>(jidText);
    auto item = std::make_shared<object_library::RosterItemData>(jid);
    item->setSubscription(subscription);
    item->setNickname(name);
    auto contact = std::make_shared<roster::Contact>(jid, item);
    if (show) {
        auto presence = std::make_shared<object_library::AvailabilityData>(
            QString::fromLatin1(show), personalMessage, capabilities, 0, QString());
        const auto resource = std::make_shared<object_library::JabberId>(jidText + QStringLiteral("/desk"));
        presence->setFromJid(resource);
        contact->setAvailabilityData(presence);
        contact->onUpdatePresence(resource, presence);
    }
    return contact;
}

// An entry with numbers of the given kinds and texts, in that order.
inline std::shared_ptr<PhonebookEntry> makeEntry(const QString& first, const QString& last,
                                                 const QList<QPair<unsigned long, QString>>& numbers)
{
    auto entry = std::make_shared<PhonebookEntry>(first, last);
    for (const auto& number : numbers)
        entry->addPhonebookNumber(std::make_shared<PhonebookNumber>(number.first, number.second));
    return entry;
}

inline std::shared_ptr<desktop_ui::ContactItem> contactRow(std::shared_ptr<roster::Contact> contact)
{
    return std::make_shared<desktop_ui::ContactItem>(nullptr, 0, nullptr, std::move(contact));
}

inline std::shared_ptr<desktop_ui::PhoneItem> phoneRow(std::shared_ptr<PhonebookEntry> entry)
{
    return std::make_shared<desktop_ui::PhoneItem>(nullptr, 0, nullptr, std::move(entry));
}

// A rate answer as the paid-call service gives it.
struct CannedRate : object_library::PendingCallRate {
    QString currency;
    int amount = 0;
    QString getCurrency() const override { return currency; }
    int getAmount() const override { return amount; }
};

// Stands for the paid-call service: records each request; the test answers.
class RateService
{
public:
    struct Sent {
        QString number;
        std::weak_ptr<CannedRate> request;
        std::function<void(object_library::CallRateResponseCode)> answer;
    };

    RateService()
    {
        PhonebookNumber::setCallRateRequester(
            [this](const QString& number, std::function<void(object_library::CallRateResponseCode)> answer) {
                auto request = std::make_shared<CannedRate>();
                sent.push_back(Sent{number, request, std::move(answer)});
                return std::shared_ptr<object_library::PendingCallRate>(request);
            });
    }
    ~RateService() { PhonebookNumber::setCallRateRequester(object_library::CallRateRequester()); }

    // Answers the newest request for the number (a number keeps only the
    // request it sent last).
    void answer(const QString& number, const QString& currency, int amount)
    {
        for (auto sentRequest = sent.rbegin(); sentRequest != sent.rend(); ++sentRequest) {
            if (sentRequest->number != number)
                continue;
            if (auto request = sentRequest->request.lock()) {
                request->currency = currency;
                request->amount = amount;
            }
            sentRequest->answer(0);
            return;
        }
        ADD_FAILURE() << "no rate request for " << number.toStdString();
    }
    // The numbers asked for, each once, in the order first asked.
    QStringList askedNumbers() const
    {
        QStringList numbers;
        for (const auto& each : sent)
            if (!numbers.contains(each.number))
                numbers << each.number;
        return numbers;
    }

    std::vector<Sent> sent;
};

class CardTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        auto user = std::make_shared<account_manager::CurrentUserImplementation>(
            std::make_shared<object_library::JabberId>(QStringLiteral("alice@velmora.com/desk")),
            QStringLiteral("Alice"));
        user->setCapability(shared::JabberUser::VOICE_CAPABILITY, false);
        AccountAccess::setCurrentUser(user);
        settings::SettingsManager::setBehaviorSetting(settings::UseVelmoraOut, false);
        card = new ContactPopoutWidget(nullptr);
        controller = std::make_unique<ContactPopoutWidgetController>(card);
        controller->setRateTimerInterval(0);
        controller->setStyleTimerInterval(0);
        controller->setCompactMode(false);
    }
    void TearDown() override
    {
        controller.reset();
        AccountAccess::setCurrentUser(nullptr);
        settings::SettingsManager::setBehaviorSetting(settings::UseVelmoraOut, false);
    }

    // The number rows' widgets, in row order.
    QList<QPushButton*> numberButtons() const { return withProperty<QPushButton>("numberButton"); }
    QList<QLabel*> typeLabels() const { return withProperty<QLabel>("numberLabel"); }
    QList<QLabel*> rateLabels() const { return withProperty<QLabel>("rateLabel"); }
    QList<QLabel*> starLabels() const { return withProperty<QLabel>("starLabel"); }

    template <typename W>
    QList<W*> withProperty(const char* property) const
    {
        QList<W*> found;
        for (W* widget : card->frmPhones->findChildren<W*>())
            if (widget->property(property).toBool())
                found << widget;
        return found;
    }

    ContactPopoutWidget* card = nullptr;  // the controller's
    std::unique_ptr<ContactPopoutWidgetController> controller;
};

} // namespace card_testing
