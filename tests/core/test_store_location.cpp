#include "core/store_location.h"

#include <gtest/gtest.h>

namespace {

using core::StorePlace;

TEST(StoreLocation, OptionThenBesideProgramThenUserData) {
    const bool Yes = true, No = false;
    struct Case {
        const char* what;
        core::StoreSituation situation; // option, working folder, program folder, build tree, scrnsav there,
                                        // XDG_DATA_HOME, home
        StorePlace place;
        const char* folder;
    };
    const char* const bin = "/home/u/qnview/build/release/bin";
    const Case cases[] = {
        {"--store wins over everything",
         {"/srv/logs", "/tmp", bin, Yes, Yes, "/x", "/home/u"},
         StorePlace::Option,
         "/srv/logs/"},
        {"--store with trailing separators",
         {"/srv/logs//", "/", "/usr/bin", No, No, "", "/home/u"},
         StorePlace::Option,
         "/srv/logs/"},
        {"--store relative to the working folder",
         {"logs", "/home/u/work", "/usr/bin", No, No, "", "/home/u"},
         StorePlace::Option,
         "/home/u/work/logs/"},
        {"--store of a folder not there is still the store",
         {"/no/such", "/", "/usr/bin", No, No, "", "/"},
         StorePlace::Option,
         "/no/such/"},
        {"build tree",
         {"", "/", bin, Yes, No, "/x", "/home/u"},
         StorePlace::BesideProgram,
         "/home/u/qnview/build/release/bin/scrnsav/"},
        {"portable copy with its store",
         {"", "/", "/media/stick/qnview", No, Yes, "", "/home/u"},
         StorePlace::BesideProgram,
         "/media/stick/qnview/scrnsav/"},
        {"installed, XDG_DATA_HOME set",
         {"", "/", "/usr/bin", No, No, "/home/u/data", "/home/u"},
         StorePlace::UserData,
         "/home/u/data/qnview/scrnsav/"},
        {"installed, XDG_DATA_HOME unset",
         {"", "/", "/usr/bin", No, No, "", "/home/u"},
         StorePlace::UserData,
         "/home/u/.local/share/qnview/scrnsav/"},
        {"installed, a relative XDG_DATA_HOME is ignored",
         {"", "/", "/usr/bin", No, No, "data", "/home/u/"},
         StorePlace::UserData,
         "/home/u/.local/share/qnview/scrnsav/"},
        {"installed, the home is the root",
         {"", "/", "/usr/bin", No, No, "", "/"},
         StorePlace::UserData,
         "/.local/share/qnview/scrnsav/"},
    };
    for (const Case& c : cases) {
        const core::StoreLocation location = core::LocateStore(c.situation);
        EXPECT_EQ(location.place, c.place) << c.what;
        EXPECT_EQ(location.folder, c.folder) << c.what;
    }
}

} // namespace
