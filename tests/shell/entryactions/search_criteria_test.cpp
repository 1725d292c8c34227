// The search page's criteria: when typing searches, Enter, clearing and the type filter.
#include "shell/entryactions/search_criteria.h"

#include <gtest/gtest.h>

using namespace halvane;

namespace {

struct Fixture
{
    std::shared_ptr<ListingPageSource> page = std::make_shared<SearchPageSource>();
    int reloads = 0;
    // Declared after the page and the counter, because members are initialised in that order and
    // this one uses both. The callback holds this, so a Fixture must stay where it was built; a
    // copy would count in the original.
    SearchCriteria criteria { page, [this] { ++reloads; } };
};

TEST(SearchCriteria, ThreeCharactersOrEnterSearch)
{
    Fixture f;
    EXPECT_TRUE(f.criteria.hasNoCriterion());
    f.criteria.onTextChanged(QStringLiteral("ab"));
    EXPECT_EQ(f.reloads, 0);
    EXPECT_FALSE(f.criteria.query());
    f.criteria.onTextChanged(QStringLiteral("abc"));
    EXPECT_EQ(f.criteria.query(), QStringLiteral("abc"));
    EXPECT_EQ(f.reloads, 1);
    f.criteria.onSubmitted(QStringLiteral("abc"));
    EXPECT_EQ(f.reloads, 1); // unchanged value, no reload
    // Submitting searches even for two characters, which typing alone doesn't.
    f.criteria.onSubmitted(QStringLiteral("ab"));
    EXPECT_EQ(f.criteria.query(), QStringLiteral("ab"));
    EXPECT_EQ(f.reloads, 2);
    // An empty submitted text is still a query. Only a query without a value counts as no
    // criterion.
    f.criteria.onSubmitted(QString());
    EXPECT_EQ(f.criteria.query(), QString());
    EXPECT_FALSE(f.criteria.hasNoCriterion());
}

TEST(SearchCriteria, ClearingQueryKeepsTypeAndChipRemovalDoesNotReload)
{
    Fixture f;
    f.criteria.selectType(fileTypeLabels().at(2).first);
    EXPECT_EQ(f.criteria.type(), QStringLiteral("image"));
    EXPECT_EQ(fileTypeLabels().at(2).second, QStringLiteral("Photos & images"));
    f.criteria.onSubmitted(QStringLiteral("cat"));
    f.criteria.clearQuery();
    // One reload each for selecting the type, submitting and clearing the query.
    EXPECT_EQ(f.reloads, 3);
    EXPECT_FALSE(f.criteria.query());
    EXPECT_EQ(f.criteria.type(), QStringLiteral("image"));
    f.criteria.clearType();
    // The count stays at 3, so clearing the type leaves reloading to the caller.
    EXPECT_EQ(f.reloads, 3);
    EXPECT_TRUE(f.criteria.hasNoCriterion());
    EXPECT_EQ(fileTypeLabels().size(), 11);
    EXPECT_EQ(f.criteria.hint(), QStringLiteral("Search"));
}

} // namespace
