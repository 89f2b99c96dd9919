#include "core/catalogue.h"
#include "core/navigation.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace {

// A tree written as node names in tree order: "R" the root, upper case a day, lower case a picture.
struct Tree {
    std::vector<std::string> names;
    std::vector<int> levels;
    explicit Tree(std::vector<std::string> n) : names(std::move(n)) {
        for (const auto& name : names)
            levels.push_back(name == "R" ? 0 : std::isupper(static_cast<unsigned char>(name[0])) ? 1 : 2);
    }
    std::size_t at(const std::string& name) const {
        for (std::size_t i = 0; i < names.size(); ++i)
            if (names[i] == name)
                return i;
        throw std::out_of_range(name);
    }
    std::string name(std::optional<std::size_t> pos) const { return pos ? names[*pos] : "-"; }
};

// selected -> {Next selects, Previous selects}
using Table = std::map<std::string, std::pair<std::string, std::string>>;

void ExpectSteps(const Tree& tree, const Table& table) {
    for (const auto& [selected, expected] : table) {
        const std::size_t pos = tree.at(selected);
        EXPECT_EQ(tree.name(core::NextStep(tree.levels, pos)), expected.first) << "Next from " << selected;
        EXPECT_EQ(tree.name(core::PrevStep(tree.levels, pos)), expected.second)
            << "Previous from " << selected;
    }
}

TEST(Navigation, WorkedExample) {
    ExpectSteps(Tree({"R", "A", "a1", "a2", "B", "C", "c1"}), {
                                                                  {"R", {"a1", "c1"}},
                                                                  {"A", {"a1", "c1"}},
                                                                  {"a1", {"a2", "c1"}},
                                                                  {"a2", {"B", "a1"}},
                                                                  {"B", {"c1", "a2"}},
                                                                  {"C", {"c1", "a2"}},
                                                                  {"c1", {"a1", "B"}},
                                                              });
}

TEST(Navigation, LastTwoDaysWithoutPictures) {
    // D is never reached forwards; B is skipped backwards.
    ExpectSteps(Tree({"R", "A", "a1", "B", "D"}), {
                                                      {"a1", {"B", "D"}},
                                                      {"B", {"a1", "a1"}},
                                                      {"D", {"a1", "a1"}},
                                                  });
}

TEST(Navigation, OneDayWrapsWithinItself) {
    ExpectSteps(Tree({"R", "A", "p1", "p2", "p3"}), {
                                                        {"p3", {"p1", "p2"}},
                                                        {"p1", {"p2", "p3"}},
                                                    });
}

TEST(Navigation, RootSelectedStopsOnAFirstDayWithoutPictures) {
    ExpectSteps(Tree({"R", "A", "B", "b1"}), {{"R", {"A", "b1"}}});
}

TEST(Navigation, ForwardWrapWhenTheFirstDayHasNoPictures) {
    // The wrap lands on the first picture in tree order instead of a node that does not exist.
    ExpectSteps(Tree({"R", "A", "B", "b1", "b2"}), {{"b2", {"b1", "b1"}}});
    // No picture anywhere: the wrap lands on the first day.
    ExpectSteps(Tree({"R", "A", "B"}), {{"B", {"A", "B"}}, {"A", {"A", "B"}}});
}

TEST(Navigation, DegenerateTrees) {
    const Tree rootOnly({"R"});
    EXPECT_FALSE(core::NextStep(rootOnly.levels, 0));
    EXPECT_EQ(core::PrevStep(rootOnly.levels, 0), 0u);
    EXPECT_FALSE(core::NextStep(rootOnly.levels, 5)); // out of range selects nothing
    EXPECT_FALSE(core::PrevStep(rootOnly.levels, 5));
}

TEST(Navigation, CatalogueLevelsGiveTheSameSteps) {
    core::Catalogue catalogue("/store/");
    const Tree tree({"R", "A", "a1", "a2", "B", "C", "c1"});
    for (std::size_t i = 1; i < tree.names.size(); ++i) {
        if (tree.levels[i] == 1)
            catalogue.addDay(tree.names[i]);
        else
            catalogue.addCapture(tree.names[i]);
    }
    ASSERT_EQ(catalogue.nodeCount(), tree.names.size());
    for (std::size_t pos = 0; pos < tree.names.size(); ++pos) {
        EXPECT_EQ(catalogue.levelAt(pos), tree.levels[pos]);
        EXPECT_EQ(core::NextStep(catalogue.levels(), pos), core::NextStep(tree.levels, pos));
        EXPECT_EQ(core::PrevStep(catalogue.levels(), pos), core::PrevStep(tree.levels, pos));
    }
}

} // namespace
