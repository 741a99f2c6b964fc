/*
 * A row of the phone-book editor for one number: a type combo, a PhoneNumberEntryWidget with a
 * preferred check box, an error marker, and remove and add buttons. setupUi builds the row, and
 * the constructor fills the combo from PhoneHelper and shows any given number. getEntry turns the
 * row back into a PhonebookNumber whose type carries the preferred bit when the box is checked.
 * After setHoverActivated the combo shrinks to its current text and restyles on hover. The add and
 * remove buttons report through an event filter, with a "Pressed" property that style sheets can
 * match.
 */
#include "ui/calls/phonenumberdetailwidget.h"

#include "logging/logmanager.h"
#include "object_library/phonebooknumber.h"
#include "ui/calls/phonehelper.h"
#include "ui/calls/phonenumberentrywidget.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QFontMetrics>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QSpacerItem>
#include <QStyle>
#include <QStyleOptionComboBox>

namespace desktop_ui {

void Ui_PhoneNumberDetailWidget::setupUi(QWidget* widget)
{
    if (widget->objectName().isEmpty())
        widget->setObjectName(QStringLiteral("PhoneNumberDetailWidget"));
    widget->resize(221, 46);
    widget->setFocusPolicy(Qt::NoFocus);
    gridLayout = new QGridLayout(widget);
    gridLayout->setObjectName(QStringLiteral("gridLayout"));
    gridLayout->setSpacing(0);
    gridLayout->setContentsMargins(0, 0, 0, 0);
    frmDetailsContainer = new QFrame(widget);
    frmDetailsContainer->setObjectName(QStringLiteral("frmDetailsContainer"));
    frmDetailsContainer->setFrameShape(QFrame::StyledPanel);
    frmDetailsContainer->setFrameShadow(QFrame::Raised);
    horizontalLayout = new QHBoxLayout(frmDetailsContainer);
    horizontalLayout->setObjectName(QStringLiteral("horizontalLayout"));
    horizontalLayout->setSpacing(0);
    horizontalLayout->setContentsMargins(0, 0, 0, 0);
    // A zero-width fixed spacer; setHoverActivated makes it expanding, which pushes the rest of
    // the row to the right.
    horizontalSpacer = new QSpacerItem(0, 0, QSizePolicy::Fixed, QSizePolicy::Minimum);
    horizontalLayout->addItem(horizontalSpacer);

    frmNumberType = new QFrame(frmDetailsContainer);
    frmNumberType->setObjectName(QStringLiteral("frmNumberType"));
    frmNumberType->setFrameShape(QFrame::StyledPanel);
    frmNumberType->setFrameShadow(QFrame::Raised);
    horizontalLayout_3 = new QHBoxLayout(frmNumberType);
    horizontalLayout_3->setObjectName(QStringLiteral("horizontalLayout_3"));
    horizontalLayout_3->setSpacing(0);
    horizontalLayout_3->setContentsMargins(0, 0, 0, 0);
    cmbNumberType = new QComboBox(frmNumberType);
    cmbNumberType->setObjectName(QStringLiteral("cmbNumberType"));
    cmbNumberType->setFocusPolicy(Qt::NoFocus);
    cmbNumberType->setFrame(true);
    horizontalLayout_3->addWidget(cmbNumberType);
    horizontalLayout->addWidget(frmNumberType);

    frmNumberEdit = new QFrame(frmDetailsContainer);
    frmNumberEdit->setObjectName(QStringLiteral("frmNumberEdit"));
    frmNumberEdit->setFrameShape(QFrame::StyledPanel);
    frmNumberEdit->setFrameShadow(QFrame::Raised);
    horizontalLayout_2 = new QHBoxLayout(frmNumberEdit);
    horizontalLayout_2->setObjectName(QStringLiteral("horizontalLayout_2"));
    horizontalLayout_2->setSpacing(0);
    horizontalLayout_2->setContentsMargins(0, 0, 0, 0);
    wdgPhoneEntry = new PhoneNumberEntryWidget(frmNumberEdit);
    wdgPhoneEntry->setObjectName(QStringLiteral("wdgPhoneEntry"));
    wdgPhoneEntry->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    horizontalLayout_2->addWidget(wdgPhoneEntry);
    chkPrefered = new QCheckBox(frmNumberEdit);
    chkPrefered->setObjectName(QStringLiteral("chkPrefered"));
    chkPrefered->setFocusPolicy(Qt::NoFocus);
    horizontalLayout_2->addWidget(chkPrefered);
    horizontalLayout->addWidget(frmNumberEdit);

    lblError = new QLabel(frmDetailsContainer);
    lblError->setObjectName(QStringLiteral("lblError"));
    // The marker text is fixed; isValid only shows or hides it.
    lblError->setText(QStringLiteral("* "));
    lblError->setMargin(0);
    horizontalLayout->addWidget(lblError);

    btnRemove = new QPushButton(frmDetailsContainer);
    btnRemove->setObjectName(QStringLiteral("btnRemove"));
    btnRemove->setMaximumSize(30, 30);
    btnRemove->setFocusPolicy(Qt::NoFocus);
    horizontalLayout->addWidget(btnRemove);
    btnAdd = new QPushButton(frmDetailsContainer);
    btnAdd->setObjectName(QStringLiteral("btnAdd"));
    btnAdd->setMaximumSize(30, 30);
    btnAdd->setFocusPolicy(Qt::NoFocus);
    horizontalLayout->addWidget(btnAdd);

    gridLayout->addWidget(frmDetailsContainer, 0, 0);
    // Tab order runs entry, check box, remove, add; the combo takes no focus.
    QWidget::setTabOrder(wdgPhoneEntry, chkPrefered);
    QWidget::setTabOrder(chkPrefered, btnRemove);
    QWidget::setTabOrder(btnRemove, btnAdd);
    retranslateUi(widget);
}

void Ui_PhoneNumberDetailWidget::retranslateUi(QWidget* widget)
{
    widget->setWindowTitle(QString());
    chkPrefered->setText(QString());
}

PhoneNumberDetailWidget::PhoneNumberDetailWidget(QWidget* parent, QString number, unsigned int type, bool preferred)
    : QWidget(parent)
{
    LOG_ENTRY(MEMORY) << "PhoneNumberDetailWidget()";
    setupUi(this);
    // Connected before the number is shown, so a preferred number checked by showNumberData emits
    // notifyNumberPrefered during construction, when no receiver can be connected yet.
    connectSignals();
    fillTypeCombo();
    lblError->hide();
    if (!number.isEmpty())
        showNumberData(number, type, preferred);
    setFocusPolicy(Qt::NoFocus);
    for (QPushButton* button : {btnAdd, btnRemove}) {
        button->setProperty("Pressed", false);
        // The filter drives the "Pressed" look and emits the add and remove signals.
        button->installEventFilter(this);
    }
}

PhoneNumberDetailWidget::~PhoneNumberDetailWidget()
{
    LOG_ENTRY(MEMORY) << "~PhoneNumberDetailWidget()";
}

void PhoneNumberDetailWidget::connectSignals()
{
    connect(chkPrefered, &QCheckBox::stateChanged, this, &PhoneNumberDetailWidget::onChkPreferedStateChanged);
    connect(cmbNumberType, &QComboBox::currentTextChanged, this,
            &PhoneNumberDetailWidget::onCmbNumberTypeCurrentIndexChanged);
}

void PhoneNumberDetailWidget::fillTypeCombo()
{
    auto* helper = PhoneHelper::getInstance();
    // Nine types in this order, each item's data being its value; combined types such as 24 are
    // added only by showNumberData.
    for (unsigned int type : {16u, 8u, 512u, 2u, 64u, 256u, 1024u, 4u, 32u})
        cmbNumberType->addItem(helper->getDescription(type), QVariant(type));
}

void PhoneNumberDetailWidget::showNumberData(QString number, unsigned int type, bool preferred)
{
    if (number.isEmpty())
        return;
    chkPrefered->setChecked(preferred);
    // The preferred bit is dropped before matching, e.g. 640 becomes 512, "Work".
    const unsigned int plain = type & ~PhoneHelper::preferredBit;
    wdgPhoneEntry->setNumber(number);
    int index = -1;
    for (int item = 0; item < cmbNumberType->count(); ++item) {
        if (cmbNumberType->itemData(item).toUInt() == plain) {
            index = item;
            break;
        }
    }
    // An unlisted type, e.g. 24 "Mobile (Home)", is inserted at the top and selected; a later call
    // with the same type finds that item.
    if (index < 0) {
        cmbNumberType->insertItem(0, PhoneHelper::getInstance()->getDescription(plain), QVariant(plain));
        index = 0;
    }
    cmbNumberType->setCurrentIndex(index);
}

void PhoneNumberDetailWidget::setAddButtonEnabled(bool enabled)
{
    btnAdd->setEnabled(enabled);
    // A disabled button also leaves the tab chain.
    btnAdd->setFocusPolicy(enabled ? Qt::StrongFocus : Qt::NoFocus);
}

void PhoneNumberDetailWidget::setRemoveButtonEnabled(bool enabled)
{
    btnRemove->setEnabled(enabled);
    btnRemove->setFocusPolicy(enabled ? Qt::StrongFocus : Qt::NoFocus);
}

void PhoneNumberDetailWidget::setPreferedState(bool preferred)
{
    chkPrefered->setChecked(preferred);
}

void PhoneNumberDetailWidget::clear()
{
    wdgPhoneEntry->clearNumber(false);
    chkPrefered->setChecked(false);
}

bool PhoneNumberDetailWidget::isEmpty() const
{
    return wdgPhoneEntry->isEmpty();
}

bool PhoneNumberDetailWidget::isValid()
{
    lblError->hide();
    // An empty row counts as valid and shows no marker.
    if (wdgPhoneEntry->isEmpty())
        return true;
    // Validity needs a selected type and at most 64 characters in the selected number.
    const bool valid = cmbNumberType->currentIndex() != -1 && wdgPhoneEntry->getSelectedNumber().size() <= 64;
    lblError->setVisible(!valid);
    return valid;
}

void PhoneNumberDetailWidget::setHoverActivated()
{
    m_hoverActivated = true;
    cmbNumberType->setProperty("Hover", false);
    refreshStyle(cmbNumberType);
    // From now on Enter and Leave on the combo toggle its "Hover" property in eventFilter.
    cmbNumberType->installEventFilter(this);
    // Sizes the combo to its current text at once, rather than waiting for the next change.
    onCmbNumberTypeCurrentIndexChanged(cmbNumberType->currentText());
    horizontalSpacer->changeSize(0, 0, QSizePolicy::Expanding, QSizePolicy::Minimum);
    // changeSize alone does not redo the layout; invalidate makes it pick up the expanding spacer.
    horizontalLayout->invalidate();
}

std::shared_ptr<object_library::PhonebookNumber> PhoneNumberDetailWidget::getEntry() const
{
    // No selection gives type 0; Work with the box checked gives 512 | 128 = 640.
    unsigned int type = cmbNumberType->currentIndex() >= 0 ? cmbNumberType->currentData().toUInt() : 0;
    if (chkPrefered->isChecked())
        type |= PhoneHelper::preferredBit;
    return std::make_shared<object_library::PhonebookNumber>(type, wdgPhoneEntry->getNumber());
}

void PhoneNumberDetailWidget::onChkPreferedStateChanged(int state)
{
    // Only checking the box emits; unchecking is silent.
    if (state == Qt::Checked)
        Q_EMIT notifyNumberPrefered();
}

void PhoneNumberDetailWidget::onCmbNumberTypeCurrentIndexChanged(const QString& text)
{
    if (!m_hoverActivated)
        return;
    // As wide as the style draws a combo box showing this text whole: the
    // text in the font the style sheet gives it, the arrows and the style's
    // margins.
    cmbNumberType->ensurePolished();
    QStyleOptionComboBox option;
    option.initFrom(cmbNumberType);
    option.editable = false;
    option.frame = cmbNumberType->hasFrame();
    option.currentText = text;
    // ensurePolished above applies the style sheet first, so this is the font the text is drawn
    // in.
    const QFontMetrics metrics(cmbNumberType->font());
    const int width = cmbNumberType->style()
                          ->sizeFromContents(QStyle::CT_ComboBox, &option,
                                             QSize(metrics.horizontalAdvance(text), metrics.height()), cmbNumberType)
                          .width();
    // Equal minimum and maximum widths fix the combo to exactly that text.
    cmbNumberType->setMinimumWidth(width);
    cmbNumberType->setMaximumWidth(width);
}

void PhoneNumberDetailWidget::refreshStyle(QWidget* widget)
{
    // Setting the style again re-polishes the widget, so style-sheet rules on "Hover" and
    // "Pressed" see the new values.
    widget->setStyle(QApplication::style());
}

bool PhoneNumberDetailWidget::eventFilter(QObject* object, QEvent* event)
{
    if (object == cmbNumberType) {
        if (event->type() == QEvent::Enter || event->type() == QEvent::Leave) {
            cmbNumberType->setProperty("Hover", event->type() == QEvent::Enter);
            refreshStyle(cmbNumberType);
        }
        // Hover events still pass on to the combo unchanged.
        return QWidget::eventFilter(object, event);
    }
    auto* button = qobject_cast<QPushButton*>(object);
    if (button && (button == btnAdd || button == btnRemove)) {
        const bool pressed = button->property("Pressed").toBool();
        if (event->type() == QEvent::MouseButtonPress) {
            // Only the left button arms the press.
            if (static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
                button->setProperty("Pressed", true);
                refreshStyle(button);
            }
        } else if (event->type() == QEvent::MouseButtonRelease && pressed) {
            button->setProperty("Pressed", false);
            refreshStyle(button);
            // A release counts only after an armed press on the same button.
            if (button == btnAdd) {
                Q_EMIT notifyAddPressed();
            } else {
                Q_EMIT notifyRemovePressed();
                // The remove button's release is consumed and never reaches the button; the add
                // button's release goes on to it.
                return true;
            }
        } else if (event->type() == QEvent::Leave && pressed) {
            // Leaving the button while armed disarms it, so a release outside emits nothing.
            button->setProperty("Pressed", false);
            refreshStyle(button);
        }
    }
    return QWidget::eventFilter(object, event);
}

void PhoneNumberDetailWidget::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::LanguageChange)
        retranslateUi(this);
    QWidget::changeEvent(event);
}

} // namespace desktop_ui
