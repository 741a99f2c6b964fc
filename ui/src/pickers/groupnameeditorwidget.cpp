/*
 * Builds the group-name editor: a caption column (label and an empty label_2) beside a field
 * column (the line edit over an error label). The controller is parented to the widget and holds
 * it through a QPointer. It relays the line edit's textChanged and returnPressed as its own
 * signals and writes text into the field and the error label. Once the widget is gone, its getters
 * return empty and its setters do nothing.
 */
#include "ui/pickers/groupnameeditorwidget.h"

#include <QCoreApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QStyle>
#include <QVBoxLayout>

namespace desktop_ui {

GroupNameEditorWidget::GroupNameEditorWidget(QWidget* parent)
    : QWidget(parent)
{
    if (objectName().isEmpty())
        setObjectName(QStringLiteral("GroupNameEditorWidgetClass"));
    resize(461, 50);
    // The Minimum vertical policy lets the editor grow taller than its hint but not shrink below
    // it.
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Minimum);
    auto* horizontalLayout = new QHBoxLayout(this);
    horizontalLayout->setObjectName(QStringLiteral("horizontalLayout"));
    horizontalLayout->setSpacing(6);
    horizontalLayout->setContentsMargins(0, 0, 0, 0);

    auto* captions = new QVBoxLayout();
    captions->setObjectName(QStringLiteral("verticalLayout_3"));
    captions->setSpacing(6);
    label = new QLabel(this);
    label->setObjectName(QStringLiteral("label"));
    label->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    label->setText(QCoreApplication::translate("GroupNameEditorWidgetClass", "Group Name:"));
    captions->addWidget(label);
    label_2 = new QLabel(this);
    label_2->setObjectName(QStringLiteral("label_2"));
    // label_2 gets no text here, so the second caption row starts empty.
    captions->addWidget(label_2);
    horizontalLayout->addLayout(captions);

    auto* fields = new QVBoxLayout();
    fields->setObjectName(QStringLiteral("verticalLayout_2"));
    fields->setSpacing(6);
    // Only the bottom margin follows the style's layout metric; the other three are fixed at 2.
    const int bottom = style()->pixelMetric(QStyle::PM_LayoutBottomMargin);
    fields->setContentsMargins(2, 2, 2, bottom);
    textGroupName = new QLineEdit(this);
    textGroupName->setObjectName(QStringLiteral("textGroupName"));
    textGroupName->setMinimumHeight(22);
    fields->addWidget(textGroupName);
    labelErrorMessage = new QLabel(this);
    labelErrorMessage->setObjectName(QStringLiteral("labelErrorMessage"));
    // Plain text makes any markup in an error message show literally.
    labelErrorMessage->setTextFormat(Qt::PlainText);
    // A dynamic property that style-sheet selectors can match to style this label as an error.
    labelErrorMessage->setProperty("style", QStringLiteral("errorMessage"));
    fields->addWidget(labelErrorMessage);
    horizontalLayout->addLayout(fields);
}

GroupNameEditorWidget::~GroupNameEditorWidget()
{
    // The field goes before its controller (a later child).
    textGroupName->blockSignals(true);
}

GroupNameEditorWidgetController::GroupNameEditorWidgetController(GroupNameEditorWidget* widget)
    : QObject(widget)
    , m_widget(widget)
{
    // A null widget leaves the controller unconnected, and the setErrorMessage call below does
    // nothing.
    if (widget) {
        connect(widget->textGroupName, &QLineEdit::textChanged, this,
                &GroupNameEditorWidgetController::on_textGroupNameChanged);
        connect(widget->textGroupName, &QLineEdit::returnPressed, this,
                &GroupNameEditorWidgetController::on_textGroupNameReturnPressed);
    }
    // Starts with an empty error line.
    setErrorMessage(QString());
}

QString GroupNameEditorWidgetController::getGroupName() const
{
    return m_widget ? m_widget->textGroupName->text() : QString();
}

void GroupNameEditorWidgetController::setGroupName(QString const& name)
{
    // QLineEdit::setText emits textChanged when the text differs, so this also fires
    // notifyGroupNameChanged.
    if (m_widget)
        m_widget->textGroupName->setText(name);
}

void GroupNameEditorWidgetController::setErrorMessage(QString const& text)
{
    if (m_widget)
        m_widget->labelErrorMessage->setText(text);
}

void GroupNameEditorWidgetController::on_textGroupNameChanged(const QString& text)
{
    Q_EMIT notifyGroupNameChanged(text);
}

void GroupNameEditorWidgetController::on_textGroupNameReturnPressed()
{
    Q_EMIT notifyGroupNameReturnPressed();
}

} // namespace desktop_ui
