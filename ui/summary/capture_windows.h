#pragma once
// The windows in front at the captures, as the viewer reads them from the store's text index: for the
// status bar, the timeline and the day summary. The index is opened read-only at a glance (not read whole
// for damage: the first capture shown must not wait for that) when first needed, and again later when
// there was none yet (the capture service makes it). A store without an index, or one that
// cannot be read, simply has no windows.
#include "platform/index/text_index.h"

#include <QDate>
#include <QString>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class CaptureWindows {
public:
    explicit CaptureWindows(QString storeFolder);
    ~CaptureWindows();

    // The window of the capture at `relativePath` ("yyyy-MM-dd/HH-MM-SS.jpg") in the store.
    std::optional<textindex::Window> of(const QString& relativePath);
    // The applications of a day's captures, named by file ("HH-MM-SS.jpg"): apps[i] for names[i], empty when
    // not known.
    std::vector<std::string> appsOf(const QString& dayName, const std::vector<std::string>& names);
    // The windows of a day's captures by file name, as appsOf; nothing known gives empty windows.
    std::vector<textindex::Window> windowsOf(const QString& dayName, const std::vector<std::string>& names);

private:
    textindex::TextIndex* index();

    QString store_;
    std::unique_ptr<textindex::TextIndex> index_;
};
