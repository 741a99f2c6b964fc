/*
 * Builds and searches a digit tree of calling codes. addCountry expands a country into its codes
 * and threads each code one digit at a time, from a root in m_roots down through Node children.
 * The node where a code ends becomes a CountryNode that holds the country's name, prefix and row.
 * getCountryForNumber picks the root for the number's first digit and walks down while the digits
 * match. On the way back up, the deepest CountryNode reached answers, so the longest code wins.
 * Nothing here removes nodes, and the tree must be filled before any lookup.
 */
#include "ui/calls/flagdetection.h"

namespace desktop_ui {

FlagDetection* FlagDetection::getInstance()
{
    // A function-local static: built on the first call, then one instance for the whole process.
    static FlagDetection instance;
    return &instance;
}

void FlagDetection::replaceWithCountryNode(std::unique_ptr<Node>& slot)
{
    // The fresh node keeps only the old digit and subtree; AddCountry sets its country fields
    // afterwards, so a code added twice keeps the last country given.
    auto replacement = std::make_unique<CountryNode>(slot->digit());
    replacement->adoptChildren(slot->takeChildren());
    slot = std::move(replacement);
}

void FlagDetection::getAllCallCodes(const CountryCodeList::Country& country, QList<QString>& codes) const
{
    if (country.areas && !country.areas->isEmpty()) {
        for (const CountryCodeList::CountryArea& area : *country.areas) {
            // KeepEmptyParts makes an empty part yield the bare country prefix: prefix "1" with
            // "242," gives "1242" and "1".
            const QStringList parts = area.prefixes.split(QLatin1Char(','), Qt::KeepEmptyParts);
            for (const QString& part : parts)
                codes.append(country.prefix + part);
        }
        // When areas exist, the bare prefix is added only through an empty part.
        return;
    }
    codes.append(country.prefix);
}

void FlagDetection::addCountry(const CountryCodeList::Country& country, int row)
{
    QList<QString> codes;
    getAllCallCodes(country, codes);
    for (const QString& code : codes)
        addCountryToTree(country, code, row);
}

void FlagDetection::addCountryToTree(const CountryCodeList::Country& country, const QString& code, int row)
{
    if (code.isEmpty())
        return;
    // Roots have distinct first digits, since a new root is pushed only when none matched.
    for (std::unique_ptr<Node>& root : m_roots) {
        if (root->digit() != code.at(0))
            continue;
        // A one-digit code ends at the root, so the root must be a CountryNode before it records
        // the country.
        if (code.size() == 1)
            replaceWithCountryNode(root);
        root->AddCountry(country, code, 0, row);
        return;
    }
    std::unique_ptr<Node> node;
    if (code.size() == 1)
        node = std::make_unique<CountryNode>();
    else
        node = std::make_unique<Node>();
    node->AddCountry(country, code, 0, row);
    m_roots.push_back(std::move(node));
}

bool FlagDetection::getCountryForNumber(const QString& digits, Country& out) const
{
    if (digits.isEmpty())
        return false;
    for (const std::unique_ptr<Node>& root : m_roots) {
        // Only one root can carry this digit, so the first match decides.
        if (root->digit() == digits.at(0))
            return root->FindCountry(digits, out, 0);
    }
    return false;
}

void FlagDetection::Node::AddCountry(const CountryCodeList::Country& country, const QString& code, int index, int row)
{
    // Sets the digit this node stands for; on an existing node it rewrites the same digit.
    m_digit = code.at(index);
    if (index + 1 >= code.size())
        return;
    const QChar next = code.at(index + 1);
    // True when the next digit is the code's last one, e.g. code "1242" at index 2, whose next
    // digit '2' sits at index 3.
    const bool endsThere = code.size() == index + 2;
    for (std::unique_ptr<Node>& child : m_children) {
        if (child->digit() != next)
            continue;
        if (endsThere)
            replaceWithCountryNode(child);
        child->AddCountry(country, code, index + 1, row);
        return;
    }
    std::unique_ptr<Node> child;
    if (endsThere)
        child = std::make_unique<CountryNode>();
    else
        child = std::make_unique<Node>();
    child->AddCountry(country, code, index + 1, row);
    m_children.push_back(std::move(child));
}

bool FlagDetection::Node::FindCountry(const QString& number, Country& out, int index) const
{
    // A plain node never answers by itself: it fails on a mismatch or when no digit follows this
    // one, and otherwise only hands on to a child.
    if (index >= number.size() || m_digit != number.at(index) || index + 1 >= number.size())
        return false;
    const QChar next = number.at(index + 1);
    for (const std::unique_ptr<Node>& child : m_children) {
        if (child->digit() == next)
            return child->FindCountry(number, out, index + 1);
    }
    return false;
}

void FlagDetection::CountryNode::AddCountry(const CountryCodeList::Country& country, const QString& code, int index,
                                            int row)
{
    // Codes longer than this depth only pass through; the country is stored only at the node where
    // its code ends.
    if (code.size() > index + 1) {
        Node::AddCountry(country, code, index, row);
        return;
    }
    m_digit = code.at(index);
    m_name = country.name;
    m_prefix = country.prefix;
    m_row = row;
}

bool FlagDetection::CountryNode::FindCountry(const QString& number, Country& out, int index) const
{
    // The deeper search runs first so a longer code wins. With codes "1" and "1242", the number
    // "12425551234" reaches the "1242" node, which has no child '5' and fills out. "12025551234"
    // stops under '2', and the root "1" fills out.
    const bool deeper = Node::FindCountry(number, out, index);
    if (index >= number.size() || m_digit != number.at(index))
        return deeper;
    // A deeper CountryNode has already filled out, and that answer must not be overwritten.
    if (deeper)
        return true;
    out.name = m_name;
    out.prefix = m_prefix;
    out.row = m_row;
    return true;
}

} // namespace desktop_ui
