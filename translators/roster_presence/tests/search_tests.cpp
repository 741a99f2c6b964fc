// Directory search: the submitted form with paging and the answer's
// columns, rows, paging values and form type.
#include "command_library/rostercommands.h"
#include "object_library/jabberid.h"
#include "object_library/searchdata.h"
#include "roster_presence/searchtranslator.h"
#include "stanzatesting.h"
#include "testsupport.h"

using namespace translator_testing;
using namespace command_library;
using object_library::JabberId;
using object_library::SearchFilterData;
using object_library::SearchRequestData;
using object_library::SearchResultsData;

namespace {

// Tests the directory search translator, both the submitted form and the parsing of answers. The
// fixture's request targets search.velmora.test and shares its SearchRequestData with the test, so
// setters called after construction shape what translateCommand writes. iq() wraps an expected
// query body in the full envelope, and answer() feeds a reply text to translateResult for the same
// request. Answers are read into the request's results record, and a later answer updates that
// record in place instead of replacing it. A last test checks the SearchHelper path lookup and
// assignment helpers directly.
class Search : public SignedInTest
{
protected:
    // One translator per test, kept for both the command and the answers of the same request.
    translator::SearchTranslator translator;
    // Shared with the request, so the tests edit paging and criteria through this pointer.
    std::shared_ptr<SearchRequestData> data = std::make_shared<SearchRequestData>();
    // The trailing nullptr leaves the request without results data until an answer arrives, as the
    // error test confirms.
    std::shared_ptr<SearchRequest> request =
        std::make_shared<SearchRequest>(std::make_shared<JabberId>("search.velmora.test"), data, nullptr);

    // The expected envelope includes xmlns='jabber:client' and xml:lang='en'. The tree comparison
    // counts attributes, so the stanza must carry both.
    QString iq(const QString& query)
    {
        return "<iq xmlns='jabber:client' type='set' id='" + request->getTransactionId()
               + "' from='alice@velmora.test/desk' to='search.velmora.test' xml:lang='en'>"
                 "<query xmlns='jabber:iq:search'>"
               + query + "</query></iq>";
    }
    // Each call reuses the same request, which is what lets the merge test see an earlier answer's
    // values.
    Transaction::TransactionResult answer(const QString& xml)
    {
        return translator.translateResult(request, stanzaFrom(xml));
    }
};

// With no criteria and no paging, the query holds only an empty submit form, with no set element.
TEST_F(Search, BareRequestIsAnEmptySubmittedForm)
{
    EXPECT_TRUE(producesXml(translator.translateCommand(request), iq("<x xmlns='jabber:x:data' type='submit'/>")));
}

// The paging set comes before the form, written as after then max. FORM_TYPE becomes the first
// field, hidden, with no label.
TEST_F(Search, PagingFormTypeAndCriteria)
{
    data->setMax(20);
    data->setAfter("cursor");
    data->setFormType("jabber:iq:search");
    // Of the three entries, the null one is skipped, and the all-empty filter still yields a bare
    // field whose value element is empty.
    data->setCriteria({std::make_shared<SearchFilterData>("Nick", "nick", "text-single", "bob"), nullptr,
                       std::make_shared<SearchFilterData>("", "", "", "")});
    EXPECT_TRUE(producesXml(translator.translateCommand(request),
                            iq("<set xmlns='http://jabber.org/protocol/rsm'><after>cursor</after><max>20</max></set>"
                               "<x xmlns='jabber:x:data' type='submit'>"
                               "<field type='hidden' var='FORM_TYPE'><value>jabber:iq:search</value></field>"
                               "<field label='Nick' var='nick' type='text-single'><value>bob</value></field>"
                               "<field><value/></field></x>")));
}

// before alone still produces a set, and without a max element. An empty Xtype is written as
// type='' rather than dropped.
TEST_F(Search, BeforeAloneAddsASetWithoutMax)
{
    data->setBefore("b");
    data->setXtype("");
    EXPECT_TRUE(producesXml(translator.translateCommand(request),
                            iq("<set xmlns='http://jabber.org/protocol/rsm'><before>b</before></set>"
                               "<x xmlns='jabber:x:data' type=''/>")));
}

// HOSTILE goes into label, var and value together; all three are checked by parsing rather than by
// text.
TEST_F(Search, HostileCriteriaReadBackUnchanged)
{
    data->setCriteria({std::make_shared<SearchFilterData>(HOSTILE, HOSTILE, "text-single", HOSTILE)});
    const auto stanza = translator.translateCommand(request);
    ASSERT_TRUE(stanza);
    EXPECT_EQ(xmllintComplaint(stanza->toString()), QString());
    const QDomElement field = readBack(stanza).elementsByTagName("field").at(0).toElement();
    EXPECT_EQ(field.attribute("label"), HOSTILE);
    EXPECT_EQ(field.attribute("var"), HOSTILE);
    EXPECT_EQ(field.firstChildElement("value").text(), HOSTILE);
}

// A missing service address, missing request data or a command of another type each give no
// stanza.
TEST_F(Search, WithoutServiceOrRequestNothingIsSent)
{
    EXPECT_EQ(translator.translateCommand(std::make_shared<SearchRequest>(nullptr, data, nullptr)), nullptr);
    EXPECT_EQ(translator.translateCommand(
                  std::make_shared<SearchRequest>(std::make_shared<JabberId>("search.velmora.test"), nullptr, nullptr)),
              nullptr);
    EXPECT_EQ(translator.translateCommand(std::make_shared<GetRoster>()), nullptr);
}

// Shared answer: FORM_TYPE padded with spaces, three reported columns, a row with a two-valued
// email field and a field without var, a row with an empty jid value, and paging with a
// non-numeric count.
const QString ANSWER = QStringLiteral(
    "<iq type='result'><query xmlns='jabber:iq:search'><x xmlns='jabber:x:data' type='result'>"
    "<field type='hidden' var='FORM_TYPE'><value> jabber:iq:search </value></field>"
    "<reported><field var='jid' label='JID' type='jid-single'/><field var='nick' label='Nick'/><field var='email'/>"
    "</reported>"
    "<item><field var='jid'><value>bob@v.test</value></field><field var='nick'><value> Bob </value></field>"
    "<field var='email'><value>a</value><value>b</value></field><field><value>x</value></field></item>"
    "<item><field var='jid'><value/></field></item>"
    "</x><set xmlns='http://jabber.org/protocol/rsm'><first index='40'>abc</first><last>xyz</last>"
    "<count>many</count></set></query></iq>");

// Traces the answer into the record: nick is trimmed to Bob; email, which has two values, and the
// var-less field are missing from the row map; index 40 comes from first's attribute; count "many"
// reads as 0; FORM_TYPE is trimmed.
TEST_F(Search, AnswerFillsEveryPart)
{
    ASSERT_EQ(answer(ANSWER), Transaction::TRANSACTION_SUCCESS);
    const auto results = request->getResultsData();
    ASSERT_TRUE(results);
    ASSERT_EQ(results->getReportedFields().size(), 3);
    EXPECT_EQ(results->getReportedFields().at(0)->getLabel(), "JID");
    EXPECT_EQ(results->getReportedFields().at(0)->getType(), "jid-single");
    EXPECT_EQ(results->getReportedFields().at(2)->getVar(), "email");
    ASSERT_EQ(results->getResults().size(), 2);
    EXPECT_EQ(results->getResults().at(0)->getFields(),
              (QMap<QString, QString>{{"jid", "bob@v.test"}, {"nick", "Bob"}}));
    // An empty value is kept as an empty string under its var rather than being dropped.
    EXPECT_EQ(results->getResults().at(1)->getFields(), (QMap<QString, QString>{{"jid", ""}}));
    EXPECT_EQ(results->getFirst(), "abc");
    EXPECT_EQ(results->getLast(), "xyz");
    EXPECT_EQ(results->getIndex(), 40);
    EXPECT_EQ(results->getCount(), 0);
    EXPECT_EQ(results->getFormType(), "jabber:iq:search");
}

// The second answer carries empty reported elements, which keep the three columns, and one bare
// item, which replaces the rows. It has no paging set, which keeps first and index, and a blank
// FORM_TYPE, which keeps the earlier type.
TEST_F(Search, LaterAnswerKeepsWhatItDoesNotCarry)
{
    ASSERT_EQ(answer(ANSWER), Transaction::TRANSACTION_SUCCESS);
    ASSERT_EQ(answer("<iq type='result'><query><x><reported/><reported/><item/>"
                     "<field type='hidden' var='FORM_TYPE'><value>  </value></field></x></query></iq>"),
              Transaction::TRANSACTION_SUCCESS);
    const auto results = request->getResultsData();
    EXPECT_EQ(results->getReportedFields().size(), 3);
    EXPECT_EQ(results->getResults().size(), 1);
    EXPECT_EQ(results->getFirst(), "abc");
    EXPECT_EQ(results->getIndex(), 40);
    EXPECT_EQ(results->getFormType(), "jabber:iq:search");
}

// Even a query with no form or paging creates a results record, with zero numbers and empty
// strings.
TEST_F(Search, AnswerWithoutFormOrPagingLeavesAFreshRecord)
{
    ASSERT_EQ(answer("<iq type='result'><query/></iq>"), Transaction::TRANSACTION_SUCCESS);
    const auto results = request->getResultsData();
    ASSERT_TRUE(results);
    EXPECT_TRUE(results->getResults().isEmpty());
    EXPECT_EQ(results->getCount(), 0);
    EXPECT_EQ(results->getIndex(), 0);
    EXPECT_EQ(results->getFirst(), "");
}

// An error reply records SERVICE_UNAVAILABLE and creates no results record. A bare error, a null
// reply and a command of another type all fail too.
TEST_F(Search, ErrorAnswerLeavesTheResultsAlone)
{
    EXPECT_EQ(answer("<iq type='error'><error type='cancel' code='503'><service-unavailable "
                     "xmlns='urn:ietf:params:xml:ns:xmpp-stanzas'/></error></iq>"),
              Transaction::TRANSACTION_ERROR);
    ASSERT_TRUE(request->getError());
    EXPECT_EQ(request->getError()->getCondition().getValue(), SERVICE_UNAVAILABLE);
    EXPECT_EQ(request->getResultsData(), nullptr);
    EXPECT_EQ(answer("<iq type='error'/>"), Transaction::TRANSACTION_ERROR);
    EXPECT_EQ(translator.translateResult(request, nullptr), Transaction::TRANSACTION_ERROR);
    EXPECT_EQ(translator.translateResult(std::make_shared<GetRoster>(), stanzaFrom("<iq type='result'/>")),
              Transaction::TRANSACTION_ERROR);
}

// The first path segment must name the root element, and the final segment is found at any depth
// below the named steps. So "iq/query/item" also finds the item under x and the one under y, which
// gives 2. Paths that stop at the root, are empty or name an absent step find nothing. On the
// root, where no item carries index, both assign helpers return false and leave their targets
// untouched.
TEST(SearchHelperPaths, PathsNameTheRootAndSearchBelow)
{
    const auto* helper = translator::SearchHelper::getInstance();
    const QDomDocument document = parse("<iq><query><x><item/><y><item/></y></x></query></iq>");
    EXPECT_EQ(helper->getNestedNodes(document, "iq/query/x/item").size(), 2);
    EXPECT_EQ(helper->getNestedNodes(document, "iq/query/item").size(), 2);
    EXPECT_EQ(helper->getNestedNodes(document, "iq/none/item").size(), 0);
    EXPECT_EQ(helper->getNestedNodes(document, "iq").size(), 0);
    EXPECT_EQ(helper->getNestedNodes(document, "").size(), 0);
    QString text = "unchanged";
    int number = 7;
    EXPECT_FALSE(helper->assignAttribute(document.documentElement(), "item", "index", text, QString()));
    EXPECT_EQ(text, "unchanged");
    EXPECT_FALSE(helper->assignTextChild(document.documentElement(), "item", number, QString()));
    EXPECT_EQ(number, 7);
}

} // namespace
