// A label that reports every press on it, whatever the button.
#pragma once

#include <QLabel>

namespace desktop_ui {

class ClickableLabel : public QLabel
{
    Q_OBJECT
public:
    explicit ClickableLabel(QWidget* parent = nullptr);

Q_SIGNALS:
    void clicked();

protected:
    void mousePressEvent(QMouseEvent* event) override;
};

} // namespace desktop_ui
