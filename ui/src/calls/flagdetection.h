// Finds the country of an international number by its calling code: a digit
// tree of every calling code of the country list, filled once while the
// number entry builds its country model. The longest code that begins the
// number wins.
#pragma once

#include "ui/toolkit/countrycodelist.h"

#include <QChar>
#include <QList>
#include <QString>

#include <memory>
#include <vector>

namespace desktop_ui {

class FlagDetection
{
public:
    struct Country {
        QString name;
        QString prefix;
        int row = -1;
    };

    // A digit of one or more calling codes; it owns its children.
    class Node
    {
    public:
        explicit Node(QChar digit = QChar()) : m_digit(digit) {}
        virtual ~Node() = default;
        Node(const Node&) = delete;
        Node& operator=(const Node&) = delete;

        virtual void AddCountry(const CountryCodeList::Country& country, const QString& code, int index, int row);
        virtual bool FindCountry(const QString& number, Country& out, int index) const;

        QChar digit() const { return m_digit; }
        // Hands the children over to another node (a replacement of this one).
        std::vector<std::unique_ptr<Node>> takeChildren() { return std::move(m_children); }
        void adoptChildren(std::vector<std::unique_ptr<Node>> children) { m_children = std::move(children); }

    protected:
        QChar m_digit;
        std::vector<std::unique_ptr<Node>> m_children;
    };

    // A node at which a complete calling code ends.
    class CountryNode : public Node
    {
    public:
        using Node::Node;
        void AddCountry(const CountryCodeList::Country& country, const QString& code, int index, int row) override;
        bool FindCountry(const QString& number, Country& out, int index) const override;

    private:
        QString m_name;
        QString m_prefix;
        int m_row = -1;
    };

    static FlagDetection* getInstance();

    FlagDetection() = default;
    FlagDetection(const FlagDetection&) = delete;
    FlagDetection& operator=(const FlagDetection&) = delete;

    void addCountry(const CountryCodeList::Country& country, int row);
    // The digits come without international start and separators.
    bool getCountryForNumber(const QString& digits, Country& out) const;
    void getAllCallCodes(const CountryCodeList::Country& country, QList<QString>& codes) const;
    void addCountryToTree(const CountryCodeList::Country& country, const QString& code, int row);

    // Puts a new node where the old one was; the new one takes the old one's
    // digit and children.
    static void replaceWithCountryNode(std::unique_ptr<Node>& slot);

private:
    std::vector<std::unique_ptr<Node>> m_roots;
};

} // namespace desktop_ui
