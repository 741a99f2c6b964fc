// The one widget for entering a telephone number: a country combo showing the
// chosen country's flag beside an editable number combo whose popup can list
// the last numbers called. Typing an international number shows its country;
// choosing a country rewrites the number with its dial prefix. The country
// model and the calling-code tree are built once per process.
#pragma once

#include "error_codes/errorcodes.h"
#include "ui/toolkit/countrycodelist.h"
#include "ui/toolkit/hideablepopupcombobox.h"

#include <QDateTime>
#include <QList>
#include <QMetaObject>
#include <QString>
#include <QWidget>

#include <memory>

class QFrame;
class QHBoxLayout;
class QStandardItemModel;
class QTableView;
class QVBoxLayout;

namespace object_library {
class CallHistoryEntryData;
}

namespace desktop_ui {

class Ui_phoneNumberEntryWidget
{
public:
    QVBoxLayout* verticalLayout = nullptr;
    QFrame* frmCombos = nullptr;
    QHBoxLayout* hlayCombos = nullptr;
    HideablePopupComboBox* cmbCountry = nullptr;
    HideablePopupComboBox* cmbNumber = nullptr;
    QFrame* frmCmbNumerRight = nullptr;

    void setupUi(QWidget* widget);
};

class PhoneNumberEntryWidget : public QWidget, public Ui_phoneNumberEntryWidget
{
    Q_OBJECT
public:
    explicit PhoneNumberEntryWidget(QWidget* parent);
    ~PhoneNumberEntryWidget() override;

    void setNumber(const QString& number);
    QString getNumber() const;
    // The number to call: a national number gets "+" and the selected
    // country's prefix (its leading "0" dropped); separators go.
    QString getSelectedNumber() const;
    CountryCodeList::Country getSelectedCountry() const;
    // Nothing typed, or only "+", "00" or "01" and the current dial prefix.
    bool isEmpty() const;
    // With true the international start and the dial prefix stay.
    void clearNumber(bool keepPrefix);
    void setFocus();
    int getCursorPosition() const;
    void setEnabled(bool enabled);
    void enableCountryPopup(bool enabled);
    void enableNumberPopup(bool enabled);
    void setLoadCallHistory(bool load);
    void updateCallHistory();
    void changePosition();
    void setBlackUndefinedFlag();
    void clearFlag();
    void removeInternationalStart(QString& number) const;
    void cleanNumber(QString& number) const;
    bool updateFlag(const QString& number);

    void fillCountryList();
    void fillCallHistory();
    void selectDefaultFlag(const QList<std::shared_ptr<object_library::CallHistoryEntryData>>& entries);
    QString formatCallTimeStamp(const QDateTime& time) const;

    QString currentDialPrefix() const { return m_dialPrefix; }
    // The model every country combo shows; null before the first entry.
    static QStandardItemModel* countryModel();
    // The number history's model and view (null until first filled).
    QStandardItemModel* historyModel() const { return m_historyModel; }
    QTableView* historyView() const { return m_historyView; }

Q_SIGNALS:
    void numberChanged();

public Q_SLOTS:
    void onNumberChanged(const QString& text);
    void onEstablished();
    void onSessionEnded(error_codes::SessionEndedCause cause);
    void onCountryIndexChanged(int row);
    void onCallHistoryIndexChanged(int row);

protected:
    void showEvent(QShowEvent* event) override;

private:
    void connectCountryCombo();
    void disconnectCountryCombo();
    void connectNumberText();
    void disconnectNumberText();
    static void setUpPopupView(QTableView* view);

    bool m_loadCallHistory = false;
    bool m_shownOnce = false;
    QString m_lastNumber;
    QString m_dialPrefix;
    QMetaObject::Connection m_countryConnection;
    QMetaObject::Connection m_numberConnection;
    QStandardItemModel* m_historyModel = nullptr;
    QTableView* m_historyView = nullptr;

    static QList<CountryCodeList::Country> s_countryList;
    static QStandardItemModel* s_flagListComboModel;
};

} // namespace desktop_ui
