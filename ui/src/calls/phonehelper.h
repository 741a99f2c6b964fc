// The texts of phone-number types and the separators stripped from typed
// numbers. A type is a bit set (1 assistant, 2 car, 4 fax, 8 home, 16 mobile,
// 32 other, 64 pager, 256 SMS, 512 work, 1024 video); the bit 128 marks the
// entry's preferred number.
#pragma once

#include <QMap>
#include <QString>

namespace desktop_ui {

class PhoneHelper
{
public:
    static constexpr unsigned int preferredBit = 128;

    static PhoneHelper* getInstance();

    // The description stored under exactly this value (no bit is masked);
    // the untranslated "Other" for any value the table does not hold.
    QString getDescription(unsigned int type) const;
    // Removes every "(", ")", "-" and blank in place; nothing else.
    void cleanNumber(QString& number) const;

private:
    PhoneHelper();

    QMap<unsigned int, QString> m_descriptions;
    QString m_default;
};

} // namespace desktop_ui
