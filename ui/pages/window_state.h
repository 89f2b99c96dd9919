#pragma once
// What the window shows, as the window's features see it: the capture the commands act on, the day
// selected, the stretch selected on the timeline, which page is up, and the status bar. The window makes one
// and hands it to each feature it creates, so that a feature asks the window nothing else and a new one
// needs no new accessors on the form.
#include "core/stretch.h"

#include <functional>
#include <optional>
#include <string>
#include <utility>

class QStatusBar;

struct WindowState {
    // The capture shown on the picture page, or the tile under the pointer on the thumbnail page
    // (file-system bytes); empty for none.
    std::function<std::string()> capture;
    // The day folder selected in the tree (file-system bytes); empty at the root.
    std::function<std::string()> day;
    // The first and the last capture time of the stretch selected on the timeline; nothing for none.
    std::function<std::optional<std::pair<core::Moment, core::Moment>>()> stretch;
    // True while the picture page is the one shown.
    std::function<bool()> picturePageShown;
    QStatusBar* statusBar = nullptr;
};
