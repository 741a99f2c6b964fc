// The note shown when the user starts to appear offline: on which networks
// the user now shows as offline, that communities without an invisible mode
// show away, and "Do not show this again", remembered in the settings.
#pragma once

#include <QDialog>

#include <memory>

class QCheckBox;
class QGridLayout;
class QLabel;
class QPushButton;

namespace desktop_ui {

class InvisibleWarningMessageBox : public QDialog
{
    Q_OBJECT
public:
    explicit InvisibleWarningMessageBox(QWidget* parent);
    ~InvisibleWarningMessageBox() override;

    struct Widgets {
        QGridLayout* layout = nullptr;
        QLabel* lblIcon = nullptr;
        QLabel* lblInvisible = nullptr;
        QLabel* lblExplanation = nullptr;
        QCheckBox* chkAgain = nullptr;
        QPushButton* btnOk = nullptr;
    };
    const Widgets& widgets() const { return *m_ui; }

public Q_SLOTS:
    // Shows the note window-modal unless the user asked not to see it again.
    virtual void open() override;
    void onOkClicked();

private:
    void setUp();

    std::unique_ptr<Widgets> m_ui;
};

} // namespace desktop_ui
