// Stand-in for the phone-number entry until the number widgets are built:
// a country selector with dial prefixes beside an editable number box, with
// the operations the sign-up form and the own-profile window use.
#pragma once

#include "ui/toolkit/countrycodelist.h"

#include <QWidget>

class QComboBox;
class QFrame;
class QHBoxLayout;

namespace desktop_ui {

class PhoneNumberEntryWidget : public QWidget
{
    Q_OBJECT
public:
    explicit PhoneNumberEntryWidget(QWidget* parent);

    // The number box's text as entered.
    QString getNumber() const;
    void setNumber(const QString& number);
    // The selected country; an empty record for the first row (none).
    CountryCodeList::Country getSelectedCountry() const;
    // No text, or only "+", "00" or "01" followed by the country's prefix.
    bool isEmpty() const;
    // Swaps the sides of the country selector and the number box.
    void changePosition();
    // The black flag of no country in the selector's first row.
    void setBlackUndefinedFlag();

    QFrame* frmCombos = nullptr;
    QComboBox* cmbCountry = nullptr;
    QComboBox* cmbNumber = nullptr;

private:
    void onCountryChosen(int index);

    QHBoxLayout* m_layout = nullptr;
};

} // namespace desktop_ui
