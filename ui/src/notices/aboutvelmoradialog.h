// The About dialog: the product name, the version with the build revision
// and two notice lines. Not modal; deleted when closed; fixed in size.
#pragma once

#include <QDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

QT_BEGIN_NAMESPACE

class Ui_AboutVelmoraDialogClass
{
public:
    QVBoxLayout* verticalLayout = nullptr;
    QHBoxLayout* horizontalLayout = nullptr;
    QLabel* label = nullptr;
    QLabel* labelVelmora = nullptr;
    QLabel* labelVersion = nullptr;
    QLabel* labelCopyright = nullptr;
    QLabel* labellRights = nullptr;

    void setupUi(QDialog* dialog);
    void retranslateUi(QDialog* dialog);
};

namespace Ui {
class AboutVelmoraDialogClass : public Ui_AboutVelmoraDialogClass
{
};
} // namespace Ui

QT_END_NAMESPACE

namespace desktop_ui {

class AboutVelmoraDialog : public QDialog, public Ui::AboutVelmoraDialogClass
{
    Q_OBJECT
public:
    explicit AboutVelmoraDialog(QWidget* parent);

    // The build revision shown after the version.
    static const char* const buildRevision;
};

} // namespace desktop_ui
