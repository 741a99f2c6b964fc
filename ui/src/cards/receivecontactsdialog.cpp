/*
 * Builds the window for contacts another user sent, draws its rows and lets the user add them to
 * the roster. Ui_ReceiveContactsDialogClass lays out the widgets in code, and
 * ReceiveContactsDialog applies the platform's window settings on top of them.
 * ReceivedContactDelegate paints each row as a name with a grey address after it.
 * ReceiveContactsDialogController is made a child of the dialog and fills the list, the sender
 * line and the message. It then adds all rows or only the checked ones through the roster manager
 * and closes the dialog. Because the dialog deletes itself on close, each close also takes the
 * controller with it.
 */
#include "ui/cards/receivecontactsdialog.h"

#include "account_manager/accountmanager.h"
#include "account_manager/currentuser.h"
#include "logging/logmanager.h"
#include "object_library/jabberid.h"
#include "roster/contact.h"
#include "roster/rostermanager.h"
#include "ui/linux/platform.h"

#include <QApplication>
#include <QCoreApplication>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QListWidget>
#include <QPainter>
#include <QPushButton>
#include <QSet>
#include <QSpacerItem>
#include <QVBoxLayout>

#include <algorithm>

namespace desktop_ui {

namespace {

// Hides QObject::tr inside this file, so the Ui class, which is not a QObject, translates its
// texts under one fixed context.
QString tr(const char* text)
{
    return QCoreApplication::translate("ReceiveContactsDialogClass", text);
}

// Sets only a 75 by 25 floor here; the dialog's constructor later raises each button's floor to
// its styled size hint.
QPushButton* button(QWidget* parent, const char* name)
{
    auto* created = new QPushButton(parent);
    created->setObjectName(QString::fromLatin1(name));
    created->setMinimumSize(75, 25);
    return created;
}

} // namespace

// Rows without an address fall back to the default painting. Other rows are drawn in two passes:
// first the item without text, then the name and the address by hand in the text's rectangle.
void ReceivedContactDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                                    const QModelIndex& index) const
{
    QStyleOptionViewItem item(option);
    initStyleOption(&item, index);
    const QString name = index.data(NameRole).toString();
    const QString address = index.data(AddressRole).toString();
    if (address.isEmpty()) {
        QStyledItemDelegate::paint(painter, option, index);
        return;
    }
    // The row without its text (background, check box, focus), then the
    // name and the address in the text's place.
    item.text.clear();
    const QWidget* widget = option.widget;
    QStyle* style = widget ? widget->style() : QApplication::style();
    style->drawControl(QStyle::CE_ItemViewItem, &item, painter, widget);
    item.text = name + QLatin1Char(' ') + address;
    // Leaves a 2 pixel margin on each side of the text.
    const QRect text = style->subElementRect(QStyle::SE_ItemViewItemText, &item, widget).adjusted(2, 0, -2, 0);
    // On a selected row both parts use the highlighted text colour, because a fixed grey could
    // vanish against the highlight. Only unselected rows get the grey address.
    const bool selected = option.state & QStyle::State_Selected;
    const QPalette::ColorGroup group = option.state & QStyle::State_Enabled ? QPalette::Normal : QPalette::Disabled;
    const QColor ink = option.palette.color(group, selected ? QPalette::HighlightedText : QPalette::Text);
    QColor grey = ink;
    if (!selected)
        grey = QColor(128, 128, 128);
    const QFontMetrics metrics(item.font);
    // The name is elided first against the whole width, so it takes priority and the address gets
    // only what is left.
    const QString shownName = metrics.elidedText(name, Qt::ElideRight, text.width());
    const int nameWidth = metrics.horizontalAdvance(shownName);
    painter->save();
    painter->setFont(item.font);
    painter->setPen(ink);
    painter->drawText(text, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, shownName);
    // The address starts after the drawn name plus Gap. For a text width of 300 and a name 200
    // wide, 88 pixels remain. When the name fills the row, the width is at most 0 and no address
    // is drawn.
    const QRect rest = text.adjusted(nameWidth + Gap, 0, 0, 0);
    if (rest.width() > 0) {
        painter->setPen(grey);
        painter->drawText(rest, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                          metrics.elidedText(address, Qt::ElideMiddle, rest.width()));
    }
    painter->restore();
}

// The default hint measures the whole display text. This keeps its height, icon and check box
// room, but swaps the text's width for a shorter one.
QSize ReceivedContactDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    QSize size = QStyledItemDelegate::sizeHint(option, index);
    const QString address = index.data(AddressRole).toString();
    if (address.isEmpty())
        return size;
    // The whole name, the gap and a short address: a longer address is
    // shortened in its middle to the list's width rather than making the
    // list scroll sideways.
    QStyleOptionViewItem item(option);
    initStyleOption(&item, index);
    const QFontMetrics metrics(item.font);
    // Measures the full display text that the default hint was built on.
    const int whole = metrics.horizontalAdvance(item.text);
    const int kept = metrics.horizontalAdvance(index.data(NameRole).toString()) + Gap
                     + std::min(metrics.horizontalAdvance(address), metrics.horizontalAdvance(QString(12, QLatin1Char('x'))));
    // For example, a whole text of 300 with a name of 100 and an address of 196, against a 12-x
    // width of 84, gives kept = 100 + 12 + 84 = 196. The hint then shrinks by 104.
    size.rwidth() -= whole - kept;
    return size;
}

// Builds three grid rows with no margins: a guide header, then the contents (sender line,
// checkable list, message), then the bar of buttons.
void Ui_ReceiveContactsDialogClass::setupUi(QDialog* dialog)
{
    if (dialog->objectName().isEmpty())
        dialog->setObjectName(QStringLiteral("ReceiveContactsDialogClass"));
    dialog->resize(449, 452);
    dialog->setWindowIcon(QIcon(QStringLiteral(":/presence/velmorachat.png")));
    gridLayout = new QGridLayout(dialog);
    gridLayout->setObjectName(QStringLiteral("gridLayout"));
    gridLayout->setSpacing(0);
    gridLayout->setContentsMargins(0, 0, 0, 0);

    lblGuide = new QFrame(dialog);
    lblGuide->setObjectName(QStringLiteral("lblGuide"));
    // With a maximum height of 0 the guide frame stays in the layout but takes no visible room,
    // together with its image and text.
    lblGuide->setMaximumHeight(0);
    lblGuide->setFrameShape(QFrame::StyledPanel);
    lblGuide->setStyleSheet(QString());
    horizontalLayout = new QHBoxLayout(lblGuide);
    horizontalLayout->setObjectName(QStringLiteral("horizontalLayout"));
    horizontalLayout->setSpacing(8);
    horizontalLayout->setContentsMargins(8, 8, 8, 8);
    lblGuideImage = new QLabel(lblGuide);
    lblGuideImage->setObjectName(QStringLiteral("lblGuideImage"));
    lblGuideImage->setMinimumSize(48, 48);
    lblGuideImage->setMaximumSize(50, 50);
    lblGuideImage->setPixmap(QPixmap(QStringLiteral(":/window-header-icons/addcontact-64.png")));
    lblGuideImage->setScaledContents(true);
    lblGuideImage->setTextInteractionFlags(Qt::NoTextInteraction);
    horizontalLayout->addWidget(lblGuideImage);
    lblGuideTxt = new QLabel(lblGuide);
    lblGuideTxt->setObjectName(QStringLiteral("lblGuideTxt"));
    lblGuideTxt->setMinimumHeight(50);
    lblGuideTxt->setMaximumSize(999999, 9999);
    lblGuideTxt->setWordWrap(true);
    lblGuideTxt->setTextInteractionFlags(Qt::NoTextInteraction);
    horizontalLayout->addWidget(lblGuideTxt);
    gridLayout->addWidget(lblGuide, 0, 0);

    verticalLayout = new QVBoxLayout();
    verticalLayout->setObjectName(QStringLiteral("verticalLayout"));
    verticalLayout->setSpacing(9);
    verticalLayout->setContentsMargins(9, 9, 9, 9);
    receivedLbl = new QLabel(dialog);
    receivedLbl->setObjectName(QStringLiteral("receivedLbl"));
    receivedLbl->setWordWrap(true);
    receivedLbl->setTextInteractionFlags(Qt::NoTextInteraction);
    // The sender's name is filled in: plain text.
    receivedLbl->setTextFormat(Qt::PlainText);
    verticalLayout->addWidget(receivedLbl);
    listWidget = new QListWidget(dialog);
    listWidget->setObjectName(QStringLiteral("listWidget"));
    listWidget->setEditTriggers(QAbstractItemView::NoEditTriggers);
    listWidget->setAlternatingRowColors(true);
    // The delegate is parented to the list, so it is freed with it.
    listWidget->setItemDelegate(new ReceivedContactDelegate(listWidget));
    verticalLayout->addWidget(listWidget);
    messageTitleLbl = new QLabel(dialog);
    messageTitleLbl->setObjectName(QStringLiteral("messageTitleLbl"));
    verticalLayout->addWidget(messageTitleLbl);
    messageLbl = new QLabel(dialog);
    messageLbl->setObjectName(QStringLiteral("messageLbl"));
    messageLbl->setSizePolicy(QSizePolicy::Minimum, QSizePolicy::Preferred);
    messageLbl->setMinimumSize(200, 40);
    messageLbl->setTextFormat(Qt::PlainText);
    messageLbl->setScaledContents(false);
    messageLbl->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    messageLbl->setWordWrap(true);
    verticalLayout->addWidget(messageLbl);
    gridLayout->addLayout(verticalLayout, 1, 0);

    frame = new QFrame(dialog);
    frame->setObjectName(QStringLiteral("frame"));
    frame->setMinimumHeight(36);
    // The width is left unbounded while the height is held at 36, matching the minimum.
    frame->setMaximumSize(16777215, 36);
    frame->setFrameShape(QFrame::StyledPanel);
    frame->setProperty("border", QStringLiteral("light"));
    horizontalLayout_2 = new QHBoxLayout(frame);
    horizontalLayout_2->setObjectName(QStringLiteral("horizontalLayout_2"));
    horizontalLayout_2->setSpacing(6);
    // Room above and below for the buttons' whole height in the bar's 36
    // pixels (with 11 there, 14 were left and the buttons were cut).
    horizontalLayout_2->setContentsMargins(11, 5, 11, 5);
    buttonAddAll = button(frame, "buttonAddAll");
    horizontalLayout_2->addWidget(buttonAddAll);
    horizontalLayout_2->addItem(new QSpacerItem(60, 13, QSizePolicy::Expanding, QSizePolicy::Minimum));
    buttonAddSelected = button(frame, "buttonAddSelected");
    horizontalLayout_2->addWidget(buttonAddSelected);
    horizontalLayout_2->addItem(new QSpacerItem(60, 13, QSizePolicy::Expanding, QSizePolicy::Minimum));
    buttonCancel = button(frame, "buttonCancel");
    horizontalLayout_2->addWidget(buttonCancel);
    gridLayout->addWidget(frame, 2, 0);

    // The texts are set only after every widget exists. The sender line is left with its %1, which
    // the controller fills in later.
    retranslateUi(dialog);
}

void Ui_ReceiveContactsDialogClass::retranslateUi(QDialog* dialog)
{
    dialog->setWindowTitle(tr("Received Contacts"));
    lblGuideTxt->setText(tr("You received new contacts for your contactlist"));
    // initialize replaces %1 in the label's current text. A later call of retranslateUi would
    // bring the placeholder back and drop the sender's name.
    receivedLbl->setText(tr("%1 sent you the following contacts. Please check the contacts you want to add to your "
                            "contact list or select \"Add all contacts\"."));
    messageTitleLbl->setText(tr("Message :"));
    buttonAddAll->setText(tr("Add all contacts"));
    buttonAddSelected->setText(tr("Add selected contacts"));
    buttonCancel->setText(tr("Cancel"));
}

ReceiveContactsDialog::ReceiveContactsDialog(QWidget* parent)
    : QDialog(parent)
{
    setupUi(this);
    // Each button at least as large as its text needs in the style sheet's
    // look: with only the fixed 75 by 25, the bar's spacers squeezed them
    // until their texts were cut.
    for (QPushButton* button : {buttonAddAll, buttonAddSelected, buttonCancel}) {
        // Applies the style sheet before measuring; otherwise sizeHint would reflect the unstyled
        // look.
        button->ensurePolished();
        button->setMinimumSize(button->sizeHint().expandedTo(QSize(75, 25)));
    }
    // Makes the dialog a window of its own even though it has a parent.
    setWindowFlags(Qt::Window);
    // Every close path, whether a button, Escape or session end, deletes the dialog, and the
    // controller goes with it as its child.
    setAttribute(Qt::WA_DeleteOnClose);
    Platform* platform = Platform::getInstance();
    platform->resetWindowIcon(this);
    platform->setWindowShortcuts(this);
    platform->setDisableInTaskBar(this);
    platform->activateEscKey(this);
}

ReceiveContactsDialog::~ReceiveContactsDialog()
{
    // Undoes the constructor's setDisableInTaskBar for this window.
    Platform::getInstance()->cleanUpDisableInTaskBar(this);
}

// With a null dialog the controller gets no parent and connects nothing. receivedWindow stays
// null, so each slot only logs and returns.
ReceiveContactsDialogController::ReceiveContactsDialogController(ReceiveContactsDialog* dialog,
                                                                 std::shared_ptr<roster::Contact> from,
                                                                 QMap<QString, QString> contacts, QString message)
{
    LOG_ENTRY(MEMORY) << "ReceiveContactsDialogController()";
    if (!dialog)
        return;
    receivedWindow = dialog;
    // Ties the controller's lifetime to the dialog.
    setParent(dialog);
    initialize(std::move(from), std::move(contacts), std::move(message));
    conectSignals();
}

ReceiveContactsDialogController::~ReceiveContactsDialogController()
{
    LOG_ENTRY(MEMORY) << "~ReceiveContactsDialogController()";
}

void ReceiveContactsDialogController::initialize(std::shared_ptr<roster::Contact> from,
                                                 QMap<QString, QString> contacts, QString message)
{
    if (!receivedWindow) {
        LOG_ENTRY(ERROR) << "ReceiveContactsDialogController::initialize receivedWindow is null";
        return;
    }
    // Only contacts the user can add: what parses as an address, one row per
    // bare address, and never the user's own.
    QString own;
    // own stays empty when no user is signed in or the user has no id.
    if (const auto user = account_manager::AccountManager::getInstance()->getCurrentUser()) {
        if (user->getJabberId())
            own = user->getJabberId()->getBareJabberId();
    }
    QSet<QString> listed;
    // Keys are the received addresses and values are the display names. QMap walks its keys in
    // sorted order, so when two addresses share a bare address, the first in that order wins.
    for (auto it = contacts.constBegin(); it != contacts.constEnd(); ++it) {
        // Keys that do not parse as an id yield JID_NONE and get no row.
        const object_library::JabberId jid(it.key());
        if (jid.getType() == object_library::JabberId::JID_NONE)
            continue;
        const QString bare = jid.getBareJabberId();
        if (bare.isEmpty() || bare.compare(own, Qt::CaseInsensitive) == 0 || listed.contains(bare))
            continue;
        listed.insert(bare);
        // The row's text is the same name, blank and address that the delegate's sizeHint
        // measures. The bare address in Qt::UserRole is what gets added later.
        auto* item = new QListWidgetItem(it.value() + QLatin1Char(' ') + it.key());
        item->setData(Qt::UserRole, bare);
        item->setData(ReceivedContactDelegate::NameRole, it.value());
        item->setData(ReceivedContactDelegate::AddressRole, it.key());
        // Every row starts checked, so "Add selected" with no changes adds the same rows as "Add
        // all".
        item->setData(Qt::CheckStateRole, Qt::Checked);
        receivedWindow->listWidget->addItem(item);
    }
    const QString sender = from ? from->getName() : QString();
    // A missing sender leaves an empty name in the sentence.
    receivedWindow->receivedLbl->setText(receivedWindow->receivedLbl->text().arg(sender, 0, QLatin1Char(' ')));
    // With no message, only the "Message :" title is hidden.
    if (!message.isEmpty())
        receivedWindow->messageLbl->setText(message);
    else
        receivedWindow->messageTitleLbl->hide();
}

void ReceiveContactsDialogController::conectSignals()
{
    if (!receivedWindow) {
        LOG_ENTRY(ERROR) << "ReceiveContactsDialogController::conectSignals receivedWindow is null";
        return;
    }
    connect(receivedWindow->buttonAddAll, &QPushButton::clicked, this, &ReceiveContactsDialogController::onAddAll);
    connect(receivedWindow->buttonAddSelected, &QPushButton::clicked, this,
            &ReceiveContactsDialogController::onAddSelected);
    connect(receivedWindow->buttonCancel, &QPushButton::clicked, this, &ReceiveContactsDialogController::onCancel);
}

// Reads receivedWindow without a null check, so callers must check it first. First it collects one
// id per row from the bare address, skipping rows whose check state is not exactly Checked when
// checkedOnly is set. Then it asks the roster manager to add each id through VELMORA_GATEWAY.
void ReceiveContactsDialogController::addRows(bool checkedOnly)
{
    QListWidget* list = receivedWindow->listWidget;
    QList<std::shared_ptr<object_library::JabberId>> chosen;
    for (int row = 0; row < list->count(); ++row) {
        const QListWidgetItem* item = list->item(row);
        if (checkedOnly && item->data(Qt::CheckStateRole).toInt() != Qt::Checked)
            continue;
        chosen.append(std::make_shared<object_library::JabberId>(item->data(Qt::UserRole).toString()));
    }
    for (const auto& jid : chosen)
        roster::RosterManager::getInstance()->addContact(jid, shared::VELMORA_GATEWAY);
}

void ReceiveContactsDialogController::onAddSelected()
{
    if (!receivedWindow) {
        LOG_ENTRY(ERROR) << "ReceiveContactsDialogController::onAddSelected receivedWindow is null";
        return;
    }
    // Adding comes before closing because the close deletes this controller along with the dialog,
    // so nothing may touch members after onCancel.
    addRows(true);
    onCancel();
}

void ReceiveContactsDialogController::onAddAll()
{
    if (!receivedWindow) {
        LOG_ENTRY(ERROR) << "ReceiveContactsDialogController::onAddAll receivedWindow is null";
        return;
    }
    addRows(false);
    onCancel();
}

void ReceiveContactsDialogController::onCancel()
{
    if (!receivedWindow) {
        LOG_ENTRY(ERROR) << "ReceiveContactsDialogController::onCancel receivedWindow is null";
        return;
    }
    receivedWindow->close();
}

// Closes the dialog when the session ends; the QPointer is null if the dialog is already gone.
void ReceiveContactsDialogController::onSessionEnded(error_codes::SessionEndedCause)
{
    if (receivedWindow)
        receivedWindow->close();
}

} // namespace desktop_ui
