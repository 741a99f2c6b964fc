// One editable number of a phone-book entry: its type, the number with its
// country flag, the star of the preferred number, an error mark and the
// buttons that remove this row or add one below. The owner keeps the rules
// between rows; a row reports presses and answers for its own content.
#pragma once

#include <QString>
#include <QWidget>

#include <memory>

class QCheckBox;
class QComboBox;
class QFrame;
class QGridLayout;
class QHBoxLayout;
class QLabel;
class QPushButton;
class QSpacerItem;

namespace object_library {
class PhonebookNumber;
}

namespace desktop_ui {

class PhoneNumberEntryWidget;

class Ui_PhoneNumberDetailWidget
{
public:
    QGridLayout* gridLayout = nullptr;
    QFrame* frmDetailsContainer = nullptr;
    QHBoxLayout* horizontalLayout = nullptr;
    QSpacerItem* horizontalSpacer = nullptr;
    QFrame* frmNumberType = nullptr;
    QHBoxLayout* horizontalLayout_3 = nullptr;
    QComboBox* cmbNumberType = nullptr;
    QFrame* frmNumberEdit = nullptr;
    QHBoxLayout* horizontalLayout_2 = nullptr;
    PhoneNumberEntryWidget* wdgPhoneEntry = nullptr;
    QCheckBox* chkPrefered = nullptr;
    QLabel* lblError = nullptr;
    QPushButton* btnRemove = nullptr;
    QPushButton* btnAdd = nullptr;

    void setupUi(QWidget* widget);
    void retranslateUi(QWidget* widget);
};

class PhoneNumberDetailWidget : public QWidget, public Ui_PhoneNumberDetailWidget
{
    Q_OBJECT
public:
    PhoneNumberDetailWidget(QWidget* parent, QString number, unsigned int type, bool preferred);
    ~PhoneNumberDetailWidget() override;

    void showNumberData(QString number, unsigned int type, bool preferred);
    void fillTypeCombo();
    void setAddButtonEnabled(bool enabled);
    void setRemoveButtonEnabled(bool enabled);
    void setPreferedState(bool preferred);
    void clear();
    bool isEmpty() const;
    bool isValid();
    void setHoverActivated();
    std::shared_ptr<object_library::PhonebookNumber> getEntry() const;

Q_SIGNALS:
    void notifyAddPressed();
    void notifyRemovePressed();
    void notifyNumberPrefered();

public Q_SLOTS:
    void onChkPreferedStateChanged(int state);
    void onCmbNumberTypeCurrentIndexChanged(const QString& text);

protected:
    bool eventFilter(QObject* object, QEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void connectSignals();
    static void refreshStyle(QWidget* widget);

    bool m_hoverActivated = false;
};

} // namespace desktop_ui
