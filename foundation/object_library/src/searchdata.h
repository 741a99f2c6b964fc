// The records of a user-directory search (XEP-0055 with an XEP-0004 form and
// XEP-0059 paging): a form field, a criterion, a request, one hit and the
// answer. Lists hold shared pointers, so a field or hit may sit in several.
#pragma once

#include <QList>
#include <QMap>
#include <QString>

#include <memory>

namespace object_library {

// Lets a command carry a request or an answer through one pointer type.
class ObjectData
{
public:
    virtual ~ObjectData();
};

class SearchFieldData
{
public:
    SearchFieldData(QString label, QString var, QString type);
    virtual ~SearchFieldData();

    void setLabel(const QString& label) { m_label = label; }
    void setVar(const QString& var) { m_var = var; }
    void setType(const QString& type) { m_type = type; }

    QString getLabel() const { return m_label; }
    QString getVar() const { return m_var; }
    QString getType() const { return m_type; }

private:
    QString m_label;
    QString m_var;
    QString m_type;
};

// A field with the value the user entered.
class SearchFilterData : public SearchFieldData
{
public:
    SearchFilterData(QString label, QString var, QString type, QString value);
    ~SearchFilterData() override;

    void setValue(const QString& value) { m_value = value; }
    QString getValue() const { return m_value; }

private:
    QString m_value;
};

// One hit: field var to value.
class SearchResultData
{
public:
    SearchResultData();
    virtual ~SearchResultData();

    void addField(QString var, QString value) { m_fields.insert(var, value); }
    // Empty for a var never added; adds nothing.
    QString getField(QString var) const { return m_fields.value(var); }
    int removeField(QString var) { return static_cast<int>(m_fields.remove(var)); }
    QMap<QString, QString> getFields() const { return m_fields; }

private:
    QMap<QString, QString> m_fields;
};

class SearchRequestData : public ObjectData
{
public:
    SearchRequestData();

    void setBefore(const QString& before) { m_before = before; }
    void setAfter(const QString& after) { m_after = after; }
    void setMax(const int& max) { m_max = max; }
    void setCriteria(const QList<std::shared_ptr<SearchFilterData>>& criteria) { m_criteria = criteria; }
    void setXtype(const QString& xtype) { m_xtype = xtype; }
    void setFormType(const QString& formType) { m_formType = formType; }

    QString getBefore() const { return m_before; }
    QString getAfter() const { return m_after; }
    int getMax() const { return m_max; }
    QList<std::shared_ptr<SearchFilterData>> getCriteria() const { return m_criteria; }
    QString getXtype() const { return m_xtype; }
    QString getFormType() const { return m_formType; }

    // Whether the request pages with result set management.
    bool usesRSM() const;

private:
    QString m_before;
    QString m_after;
    int m_max = 0;
    QList<std::shared_ptr<SearchFilterData>> m_criteria;
    QString m_xtype;
    QString m_formType;
};

class SearchResultsData : public ObjectData
{
public:
    SearchResultsData();

    void setResults(const QList<std::shared_ptr<SearchResultData>>& results) { m_results = results; }
    void setFirst(const QString& first) { m_first = first; }
    void setLast(const QString& last) { m_last = last; }
    void setCount(const int& count) { m_count = count; }
    void setIndex(const int& index) { m_index = index; }
    void setReportedFields(const QList<std::shared_ptr<SearchFieldData>>& fields) { m_reportedFields = fields; }
    void setFormType(const QString& formType) { m_formType = formType; }

    QList<std::shared_ptr<SearchResultData>> getResults() const { return m_results; }
    QString getFirst() const { return m_first; }
    QString getLast() const { return m_last; }
    // The total number of hits the service reports.
    int getCount() const { return m_count; }
    // Where the page's first hit stands in the whole result.
    int getIndex() const { return m_index; }
    QList<std::shared_ptr<SearchFieldData>> getReportedFields() const { return m_reportedFields; }
    QString getFormType() const { return m_formType; }

private:
    QList<std::shared_ptr<SearchResultData>> m_results;
    QString m_first;
    QString m_last;
    int m_count = 0;
    int m_index = 0;
    QList<std::shared_ptr<SearchFieldData>> m_reportedFields;
    QString m_formType;
};

} // namespace object_library
