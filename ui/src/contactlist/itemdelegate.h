// The tree view's item delegate: the size of each row of the contact tree
// and the hand-off of its drawing to one of four painters (normal or compact
// contact rows, group headers, phone-book entries), all made once.
#pragma once

#include <QPointer>
#include <QStyledItemDelegate>

#include <memory>

namespace desktop_ui {

class CompactContactPainter;
class ContactListTreeView;
class GroupPainter;
class NormalContactPainter;
class PhonePainter;

class ItemDelegate : public QStyledItemDelegate
{
    Q_OBJECT
public:
    explicit ItemDelegate(ContactListTreeView* view);
    ~ItemDelegate() override;

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

private:
    QPointer<ContactListTreeView> m_view;
    std::unique_ptr<CompactContactPainter> m_compactContactPainter;
    std::unique_ptr<NormalContactPainter> m_normalContactPainter;
    std::unique_ptr<GroupPainter> m_groupPainter;
    std::unique_ptr<PhonePainter> m_phonePainter;
};

} // namespace desktop_ui
