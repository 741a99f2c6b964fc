/*
 * Out-of-line constructors and destructors of the search records, plus the one rule with logic:
 * whether a request pages its results.
 */
#include "object_library/searchdata.h"

namespace object_library {

ObjectData::~ObjectData() = default;

SearchFieldData::SearchFieldData(QString label, QString var, QString type)
    : m_label(label)
    , m_var(var)
    , m_type(type)
{
}

SearchFieldData::~SearchFieldData() = default;

SearchFilterData::SearchFilterData(QString label, QString var, QString type, QString value)
    : SearchFieldData(label, var, type)
    , m_value(value)
{
}

SearchFilterData::~SearchFilterData() = default;

SearchResultData::SearchResultData() = default;
SearchResultData::~SearchResultData() = default;

// A new request is a submitted form until setXtype changes it.
SearchRequestData::SearchRequestData()
    : m_xtype(QStringLiteral("submit"))
{
}

bool SearchRequestData::usesRSM() const
{
    // Any one field suffices: max 5 alone, or only an after key, gives true; max 0 with empty
    // before and after gives false, so 0 counts as unset.
    return m_max != 0 || !m_before.isEmpty() || !m_after.isEmpty();
}

SearchResultsData::SearchResultsData() = default;

} // namespace object_library
