#include "core/store_changes.h"

#include "core/dirsearch.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <unistd.h>

namespace fs = std::filesystem;
using core::ListEdit;

namespace {

std::vector<std::string_view> Views(const std::vector<std::string>& names) {
    return {names.begin(), names.end()};
}

std::vector<std::string> Applied(std::vector<std::string> list, const std::vector<ListEdit>& edits) {
    for (const ListEdit& e : edits) {
        if (e.kind == ListEdit::Insert)
            list.insert(list.begin() + std::ptrdiff_t(e.index), e.name);
        else
            list.erase(list.begin() + std::ptrdiff_t(e.index));
    }
    return list;
}

TEST(SortedEdits, TurnTheOldListIntoTheNewInPlace) {
    struct Case {
        std::vector<std::string> before, after;
        std::vector<ListEdit> edits;
    };
    const std::vector<Case> cases = {
        {{}, {}, {}},
        {{"a", "b"}, {"a", "b"}, {}},
        {{"10.jpg", "11.jpg"}, {"10.jpg", "11.jpg", "12.jpg"}, {{ListEdit::Insert, 2, "12.jpg"}}},
        {{}, {"a", "b"}, {{ListEdit::Insert, 0, "a"}, {ListEdit::Insert, 1, "b"}}},
        {{"a", "c"}, {"a", "B", "c"}, {{ListEdit::Insert, 1, "B"}}}, // letter case ignored in the order
        {{"a", "b", "c"}, {"a", "c"}, {{ListEdit::Remove, 1, "b"}}},
        {{"a", "b", "c"},
         {},
         {{ListEdit::Remove, 0, "a"}, {ListEdit::Remove, 0, "b"}, {ListEdit::Remove, 0, "c"}}},
        {{"a", "c", "e"},
         {"b", "c", "d"},
         {{ListEdit::Remove, 0, "a"},
          {ListEdit::Insert, 0, "b"},
          {ListEdit::Insert, 2, "d"},
          {ListEdit::Remove, 3, "e"}}},
    };
    for (const Case& c : cases) {
        const auto edits = core::SortedEdits(Views(c.before), Views(c.after));
        EXPECT_EQ(edits, c.edits);
        EXPECT_EQ(Applied(c.before, edits), c.after);
    }
}

TEST(FollowIndex, StaysOnItsEntryElseTheNearestThatRemains) {
    struct Case {
        std::vector<std::string> before, after;
        std::size_t selected;
        std::optional<std::size_t> expected;
    };
    const std::vector<Case> cases = {
        {{"a", "b", "c"}, {"a", "b", "c"}, 1, 1},
        {{"b", "c"}, {"a", "b", "c"}, 0, 1},      // an entry inserted before it shifts it
        {{"a", "b"}, {"a", "b", "c"}, 1, 1},      // one appended after it does not
        {{"a", "b", "c"}, {"b", "c"}, 1, 0},      // one removed before it shifts it back
        {{"a", "b", "c"}, {"a", "c"}, 1, 1},      // removed: the one that followed it
        {{"a", "b", "c", "d"}, {"a", "d"}, 1, 1}, // removed with its follower: the next that remains
        {{"a", "b", "c"}, {"a", "b"}, 2, 1},      // the last removed: the one before it
        {{"a", "b", "c"}, {"a"}, 2, 0},           // the last two removed
        {{"a", "c", "e"}, {"a", "b", "e"}, 1, 2}, // removed, a new one in its place: the old follower
        {{"a"}, {}, 0, std::nullopt},             // nothing remains
        {{"a"}, {"b"}, 0, 0},                     // replaced: the only entry there is
    };
    for (const Case& c : cases) {
        const auto edits = core::SortedEdits(Views(c.before), Views(c.after));
        EXPECT_EQ(core::FollowIndex(c.selected, c.before.size(), edits), c.expected)
            << c.before[c.selected] << " in " << c.before.size() << " -> " << c.after.size();
    }
}

class ChangingStore : public ::testing::Test {
protected:
    void SetUp() override {
        root_ = fs::temp_directory_path() / ("qnview-changes-" + std::to_string(::getpid()) + "-" +
                                             ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(root_);
        fs::create_directories(root_ / "scrnsav");
    }
    void TearDown() override { fs::remove_all(root_); }

    std::string store() const { return (root_ / "scrnsav").string() + "/"; }
    void write(const std::string& relative) {
        const fs::path p = root_ / "scrnsav" / relative;
        fs::create_directories(p.parent_path());
        std::ofstream(p).put('x');
    }
    void remove(const std::string& relative) { fs::remove_all(root_ / "scrnsav" / relative); }

    fs::path root_;
};

// Every day and capture of a catalogue as "day/file" lines in tree order, read through nodeAt, so that the
// positions of the tree agree with the names.
std::vector<std::string> TreeLines(const core::Catalogue& c) {
    std::vector<std::string> lines;
    for (std::size_t p = 1; p < c.nodeCount(); ++p) {
        const core::NodeRef n = c.nodeAt(p);
        EXPECT_EQ(c.positionOf(n), p);
        lines.push_back(std::string(c.dayName(std::size_t(n.day))) +
                        (n.capture < 0
                             ? ""
                             : "/" + std::string(c.captureName(std::size_t(n.day), std::size_t(n.capture)))));
    }
    return lines;
}

const core::LookScope WholeStore{.days = true, .dayFolders = {}, .allDays = true};
const core::LookScope StoreFolderOnly{.days = true, .dayFolders = {}, .allDays = false};

const auto AdmitAll = [](std::string_view, std::string_view) { return true; };

TEST_F(ChangingStore, AFullLookAppliedGivesWhatAFreshScanGives) {
    for (const char* f : {"2026-01-01/00-00-00.jpg", "2026-01-01/00-01-00.jpg", "2026-01-02/00-00-00.jpg",
                          "2026-01-02/00-01-00.jpg", "2026-01-02/00-02-00.jpg", "2026-01-04/00-00-00.jpg"})
        write(f);
    core::Catalogue catalogue = core::ScanStore(store());
    remove("2026-01-01");                  // a whole day goes
    remove("2026-01-02/00-01-00.jpg");     // a capture in the middle
    write("2026-01-02/00-03-00.jpg");      // one appended
    write("2026-01-02/00-00-30.jpg");      // one inserted
    write("2026-01-03/00-00-00.jpg");      // a day between two
    write("2026-01-05/00-00-00.jpg");      // a day at the end
    write("2026-01-05/00-01-00.jpg.part"); // not a capture yet
    const core::StoreChanges changes = core::LookAtStore(catalogue, WholeStore, AdmitAll);
    core::ApplyChanges(catalogue, changes);
    EXPECT_EQ(TreeLines(catalogue), TreeLines(core::ScanStore(store())));
    EXPECT_TRUE(core::LookAtStore(catalogue, WholeStore, AdmitAll).empty());
}

TEST_F(ChangingStore, ALookCoversOnlyItsFoldersAndHoldsBackWhatIsNotAdmitted) {
    write("2026-01-01/00-00-00.jpg");
    write("2026-01-02/00-00-00.jpg");
    const core::Catalogue catalogue = core::ScanStore(store());
    write("2026-01-01/00-01-00.jpg");
    write("2026-01-02/00-01-00.jpg");
    write("2026-01-02/00-02-00.jpg");
    write("2026-01-03/00-00-00.jpg");
    write("2026-01-03/00-01-00.jpg");
    const auto admit = [](std::string_view, std::string_view file) { return file != "00-01-00.jpg"; };

    const auto dayOnly = core::LookAtStore(catalogue, {.dayFolders = {"2026-01-02"}}, admit);
    EXPECT_TRUE(dayOnly.dayEdits.empty());
    ASSERT_EQ(dayOnly.captureEdits.size(), 1u);
    EXPECT_EQ(dayOnly.captureEdits[0].day, "2026-01-02");
    EXPECT_EQ(dayOnly.captureEdits[0].edits, (std::vector<ListEdit>{{ListEdit::Insert, 1, "00-02-00.jpg"}}));

    const auto storeOnly = core::LookAtStore(catalogue, StoreFolderOnly, admit);
    EXPECT_EQ(storeOnly.dayEdits, (std::vector<ListEdit>{{ListEdit::Insert, 2, "2026-01-03"}}));
    ASSERT_EQ(storeOnly.insertedDays.size(), 1u);
    EXPECT_EQ(storeOnly.insertedDays[0].captures, (std::vector<std::string>{"00-00-00.jpg"}));
    EXPECT_TRUE(storeOnly.captureEdits.empty());

    // A capture once admitted is never asked about again.
    int asked = 0;
    const auto counting = [&](std::string_view, std::string_view) { return ++asked, true; };
    core::LookAtStore(catalogue, {.dayFolders = {"2026-01-01"}}, counting);
    EXPECT_EQ(asked, 1);
}

TEST_F(ChangingStore, TheSelectionFollowsItsNodeElseTheNearestRemainingNeighbour) {
    for (const char* f : {"A/1.jpg", "A/2.jpg", "A/3.jpg", "B/1.jpg", "C/1.jpg", "C/2.jpg"})
        write(f);
    struct Case {
        std::vector<std::string> removed, added;
        std::string selected, expected; // "day" or "day/file"; "" is the root
    };
    const std::vector<Case> cases = {
        {{}, {"A/0.jpg", "0/1.jpg"}, "A/2.jpg", "A/2.jpg"}, // moved down by insertions, still itself
        {{"A/2.jpg"}, {}, "A/2.jpg", "A/3.jpg"},
        {{"A/3.jpg"}, {}, "A/3.jpg", "A/2.jpg"},
        {{"A/2.jpg", "A/3.jpg"}, {}, "A/3.jpg", "A/1.jpg"},
        {{"B/1.jpg"}, {}, "B/1.jpg", "B"}, // the last capture of its day: the day
        {{"B"}, {}, "B/1.jpg", "C"},       // its day went: the day after
        {{"B"}, {}, "B", "C"},
        {{"C"}, {}, "C/2.jpg", "B"},    // the last day went: the day before
        {{"A", "B", "C"}, {}, "C", ""}, // nothing left: the root
        {{"A"}, {}, "C/1.jpg", "C/1.jpg"},
        {{}, {}, "", ""},
    };
    const auto nodeNamed = [](const core::Catalogue& c, const std::string& name) {
        if (name.empty())
            return core::NodeRef{};
        const auto slash = name.find('/');
        const auto day = core::FindDay(c, name.substr(0, slash));
        if (!day)
            return core::NodeRef{-5, -5};
        if (slash == std::string::npos)
            return core::NodeRef{std::int32_t(*day), -1};
        for (std::size_t i = 0; i < c.captureCount(*day); ++i)
            if (c.captureName(*day, i) == name.substr(slash + 1))
                return core::NodeRef{std::int32_t(*day), std::int32_t(i)};
        return core::NodeRef{-5, -5};
    };
    for (const Case& c : cases) {
        fs::remove_all(root_ / "scrnsav");
        for (const char* f : {"A/1.jpg", "A/2.jpg", "A/3.jpg", "B/1.jpg", "C/1.jpg", "C/2.jpg"})
            write(f);
        core::Catalogue catalogue = core::ScanStore(store());
        for (const std::string& r : c.removed)
            remove(r);
        for (const std::string& a : c.added)
            write(a);
        const auto changes = core::LookAtStore(catalogue, WholeStore, AdmitAll);
        const core::NodeRef selected = nodeNamed(catalogue, c.selected);
        const core::NodeRef followed = core::FollowNode(catalogue, selected, changes);
        EXPECT_EQ(core::Vanishes(catalogue, selected, changes), c.selected != c.expected) << c.selected;
        core::ApplyChanges(catalogue, changes);
        EXPECT_EQ(followed, nodeNamed(catalogue, c.expected)) << c.selected << " -> " << c.expected;
    }
}

} // namespace
