// A combo box whose drop-down list (and its arrow) can be switched off, and
// which reports Return without taking the key from the combo box.
#pragma once

#include <QComboBox>

namespace desktop_ui {

class HideablePopupComboBox : public QComboBox
{
    Q_OBJECT
public:
    explicit HideablePopupComboBox(QWidget* parent = nullptr);

    void setVisiblePopup(bool allowed);
    bool isPopupVisibleAllowed() const { return m_popupAllowed; }
    void showPopup() override;

Q_SIGNALS:
    void returnPressed();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    bool m_popupAllowed = true;
};

} // namespace desktop_ui
