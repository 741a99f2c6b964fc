// One tab of a tab window: a small frame with an icon or an animation, the
// elided name and a flat close button. The data string given at
// construction is the tab's key in its bar and window, and every signal
// carries it. A tab blinks while its notification is on, shows its selection
// through the "selected" property of its frame, selects itself while files
// are held over it and reports a file dropped on it.
#pragma once

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QString>

class QMovie;

QT_BEGIN_NAMESPACE

class Ui_PrettyTab
{
public:
    QHBoxLayout* horizontalLayout = nullptr;
    QFrame* frmContainer = nullptr;
    QHBoxLayout* horizontalLayout_2 = nullptr;
    QLabel* lblIcon = nullptr;
    QLabel* lblText = nullptr;
    QPushButton* btnClose = nullptr;

    void setupUi(QFrame* tab);
    void retranslateUi(QFrame* tab);
};

namespace Ui {
class PrettyTab : public Ui_PrettyTab
{
};
} // namespace Ui

QT_END_NAMESPACE

namespace desktop_ui {

class Notification;

class PrettyTab : public QFrame, public Ui::PrettyTab
{
    Q_OBJECT
public:
    // How long files must rest over a tab before it selects itself.
    static constexpr int HOVER_TIME = 300;

    PrettyTab(QWidget* parent, const QString& text, const QString& data, const QString& icon, const QString& movie);
    // The copy made when a tab enters another bar or window: data, text,
    // icon and the animation's file, but no selection, no running animation
    // and no notification.
    PrettyTab(QWidget* parent, const PrettyTab& other);
    ~PrettyTab() override;

    void setText(const QString& text);
    QString getText() const { return m_text; }
    QString getData() const { return m_data; }

    void setIcon(const QString& path);
    QString getIconPath() const { return m_iconPath; }
    void setMovie(const QString& path);
    void startMovie();
    void stopMovie();
    QString getMovieName() const;
    bool isMoviePlaying() const;

    void setSelected(bool selected);
    bool isSelected() const { return m_selected; }

    void showNotification(bool on);
    bool isNotificationOn() const;

    void setDragging(bool dragging);
    bool isDragging() const { return m_dragging; }
    void setTabHidden(bool hidden);
    bool isTabHidden() const { return m_tabHidden; }

    virtual void setToolTip(const QString& text);

    // The hover time of tabs from now on (for tests).
    static void setHoverDelay(int ms);

Q_SIGNALS:
    void clicked();
    void closeButtonClicked(QString data);
    void fileDropped(QString data, QString filename);

public Q_SLOTS:
    void onCloseButtonClicked();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void timerEvent(QTimerEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragLeaveEvent(QDragLeaveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    void init();
    void showElidedText();
    void stopHoverTimer();

    bool m_selected = false;
    bool m_dragging = false;
    bool m_tabHidden = false;
    QString m_data;
    QString m_iconPath;
    QString m_text;
    QMovie* m_movie = nullptr;
    Notification* m_notification = nullptr;
    int m_hoverTimerId = -1;
};

} // namespace desktop_ui
