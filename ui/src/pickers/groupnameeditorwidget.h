// The editor of a contact-list group's name: a caption, the name field and
// an error line beneath it. GroupNameEditorWidgetController reports every
// change of the name and the Return key, and shows the refusal reasons.
#pragma once

#include <QObject>
#include <QPointer>
#include <QWidget>

class QLabel;
class QLineEdit;

namespace desktop_ui {

class GroupNameEditorWidget : public QWidget
{
    Q_OBJECT
public:
    explicit GroupNameEditorWidget(QWidget* parent);
    ~GroupNameEditorWidget() override;

    QLabel* label = nullptr;
    QLabel* label_2 = nullptr;
    QLineEdit* textGroupName = nullptr;
    QLabel* labelErrorMessage = nullptr;
};

class GroupNameEditorWidgetController : public QObject
{
    Q_OBJECT
public:
    explicit GroupNameEditorWidgetController(GroupNameEditorWidget* widget);

    // The name exactly as typed, blanks included.
    QString getGroupName() const;
    void setGroupName(QString const& name);
    void setErrorMessage(QString const& text);

Q_SIGNALS:
    void notifyGroupNameChanged(QString text);
    void notifyGroupNameReturnPressed();

public Q_SLOTS:
    void on_textGroupNameChanged(const QString& text);
    void on_textGroupNameReturnPressed();

private:
    QPointer<GroupNameEditorWidget> m_widget;
};

} // namespace desktop_ui
