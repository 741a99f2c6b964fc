/*
 * Builds a number entry from a country combo and an editable number combo placed side by side in
 * one frame, and reads its number and country back. Each country row stores the country's code as
 * item data, and every lookup goes back through CountryCodeList by that code. Choosing a country
 * in the combo writes "+prefix" into the number box, but only while the box is blank.
 */
#include "ui/calls/phonenumberentrystandin.h"

#include <QComboBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QIcon>
#include <QLineEdit>

namespace desktop_ui {

PhoneNumberEntryWidget::PhoneNumberEntryWidget(QWidget* parent)
    : QWidget(parent)
{
    auto* outer = new QHBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    frmCombos = new QFrame(this);
    frmCombos->setObjectName(QStringLiteral("frmCombos"));
    outer->addWidget(frmCombos);
    m_layout = new QHBoxLayout(frmCombos);
    m_layout->setContentsMargins(0, 0, 0, 0);
    m_layout->setSpacing(2);

    cmbCountry = new QComboBox(frmCombos);
    cmbCountry->setObjectName(QStringLiteral("cmbCountry"));
    // Row 0 has no text and no item data, so getSelectedCountry treats index 0, and -1, as no
    // country.
    cmbCountry->addItem(QIcon(QStringLiteral(":/call/countryflags/undefined.png")), QString());
    for (const CountryCodeList::Country& country : CountryCodeList::getInstance()->getCountries()) {
        // Rows are found again by their code rather than by their position, so this row order need
        // not match any other list.
        cmbCountry->addItem(QIcon(QStringLiteral(":/call/countryflags/%1.png").arg(country.code.toLower())),
                            QStringLiteral("%1 (+%2)").arg(country.name, country.prefix), country.code);
    }
    cmbNumber = new QComboBox(frmCombos);
    cmbNumber->setObjectName(QStringLiteral("cmbNumber"));
    cmbNumber->setEditable(true);
    // NoInsert keeps typed numbers out of the item list, so the box only ever holds edit text.
    cmbNumber->setInsertPolicy(QComboBox::NoInsert);
    cmbNumber->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    m_layout->addWidget(cmbCountry);
    m_layout->addWidget(cmbNumber, 1);
    // activated fires for a user's choice but not for setCurrentIndex, so selecting a country from
    // code leaves the number alone.
    connect(cmbCountry, qOverload<int>(&QComboBox::activated), this, &PhoneNumberEntryWidget::onCountryChosen);
}

void PhoneNumberEntryWidget::onCountryChosen(int index)
{
    // Choosing a country starts the number with its dial prefix.
    const CountryCodeList::Country country =
        CountryCodeList::getInstance()->getCountryByCode(cmbCountry->itemData(index).toString());
    // Text made only of spaces counts as blank. For example, picking a country with prefix "44" on
    // a blank box gives "+44", while "123" stays as it is.
    if (!country.prefix.isEmpty() && getNumber().trimmed().isEmpty())
        setNumber(QLatin1Char('+') + country.prefix);
}

QString PhoneNumberEntryWidget::getNumber() const
{
    return cmbNumber->currentText();
}

void PhoneNumberEntryWidget::setNumber(const QString& number)
{
    cmbNumber->setEditText(number);
}

CountryCodeList::Country PhoneNumberEntryWidget::getSelectedCountry() const
{
    if (cmbCountry->currentIndex() <= 0)
        return CountryCodeList::Country();
    return CountryCodeList::getInstance()->getCountryByCode(cmbCountry->currentData().toString());
}

bool PhoneNumberEntryWidget::isEmpty() const
{
    const QString number = getNumber();
    if (number.isEmpty())
        return true;
    const QString prefix = getSelectedCountry().prefix;
    // With prefix "44", the texts "+44", "0044" and "0144" count as empty, but "+441" does not.
    for (const QString& lead : {QStringLiteral("+"), QStringLiteral("00"), QStringLiteral("01")}) {
        if (number == lead + prefix)
            return true;
    }
    return false;
}

void PhoneNumberEntryWidget::changePosition()
{
    // Each call flips the direction, so two calls restore the first order.
    frmCombos->setLayoutDirection(frmCombos->layoutDirection() == Qt::LeftToRight ? Qt::RightToLeft
                                                                                    : Qt::LeftToRight);
}

void PhoneNumberEntryWidget::setBlackUndefinedFlag()
{
    // Only this combo's row 0 icon changes.
    cmbCountry->setItemIcon(0, QIcon(QStringLiteral(":/call/countryflags/undefined-black.png")));
}

} // namespace desktop_ui
