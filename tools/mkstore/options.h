#pragma once
// The command line of mkstore.
#include "tools/mkstore/store.h"

#include <QCoreApplication>

namespace mkstore {

enum class Mode { Store, Hostile, Samples };

struct Options {
    Mode mode = Mode::Store;
    StoreRequest store; // --out and the look of the captures serve every mode
    Path samplesFolder;
};

// Reads the arguments of `app`. --help and --version print and end the program; a bad argument throws
// std::runtime_error with a message for the user.
Options ParseOptions(const QCoreApplication& app);

} // namespace mkstore
