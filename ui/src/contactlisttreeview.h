// The tree view of the contact page as the contact-list controller uses it:
// one column, no header, one selected row, the keys it reports, the files
// dragged onto it and the JID texts of the selected contact rows. Its
// drawing, tool tips and drag feedback come with the contact pane.
#pragma once

#include <QStringList>
#include <QTreeView>

namespace desktop_ui {

class ContactListTreeView : public QTreeView
{
    Q_OBJECT
public:
    explicit ContactListTreeView(QWidget* parent = nullptr);

    // The JID texts of the selected contact rows (other rows are left out).
    QStringList selectedItems() const;

Q_SIGNALS:
    void keyPressed(int key);
    void notifyScrolled();
    void notifyDragFile(bool dragging);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;
};

} // namespace desktop_ui
