// The tree of the contact page: one column, no header, rows drawn by the
// delegate the contact-list controller installs. The view reports the keys
// the pane and the controller act on, scrolling, the pointer leaving it and
// files dragged onto it, proposes a copy where the model takes a file, and
// shows a contact's presence as a tool tip over the status spot at the right
// end of its row.
#pragma once

#include <QModelIndex>
#include <QRecursiveMutex>
#include <QStringList>
#include <QTreeView>

namespace desktop_ui {

class ContactListTreeView : public QTreeView
{
    Q_OBJECT
public:
    explicit ContactListTreeView(QWidget* parent = nullptr);

    // True while a drag started in the view is under way.
    bool isDragging() const;
    // The JID texts of the selected contact rows (other rows are left out).
    QStringList selectedItems() const;

    // The tool-tip text for a presence word; empty where there is none.
    static QString presenceDescription(const QString& presence);

Q_SIGNALS:
    void keyPressed(int key);
    void notifyScrolled();
    void notifyDragFile(bool value);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    bool viewportEvent(QEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;

private:
    QRecursiveMutex m_mutex;
};

} // namespace desktop_ui
