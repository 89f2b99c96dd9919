#include "ui/summary/capture_windows.h"

#include <QFile>
#include <unordered_map>
#include <utility>

CaptureWindows::CaptureWindows(QString storeFolder) : store_(std::move(storeFolder)) {}

CaptureWindows::~CaptureWindows() = default;

textindex::TextIndex* CaptureWindows::index() {
    if (!index_)
        index_ = textindex::TextIndex::Open(store_, textindex::TextIndex::Access::Glance);
    return index_.get();
}

std::optional<textindex::Window> CaptureWindows::of(const QString& relativePath) {
    const std::optional<qint64> key = textindex::CaptureKey(relativePath);
    if (!key || !index())
        return std::nullopt;
    try {
        return index_->windowOf(*key);
    } catch (const std::exception&) {
        return std::nullopt; // an index that cannot be read tells nothing; the capture still shows
    }
}

std::vector<textindex::Window> CaptureWindows::windowsOf(const QString& dayName,
                                                         const std::vector<std::string>& names) {
    std::vector<textindex::Window> windows(names.size());
    const QDate day = QDate::fromString(dayName, QStringLiteral("yyyy-MM-dd"));
    if (!day.isValid() || !index())
        return windows;
    std::unordered_map<qint64, textindex::Window> byKey;
    try {
        for (textindex::CaptureWindow& w : index_->windowsOfDay(day))
            byKey.emplace(w.key, std::move(w.window));
    } catch (const std::exception&) {
        return windows;
    }
    const QString prefix = dayName + QLatin1Char('/');
    for (std::size_t i = 0; i < names.size(); ++i)
        if (const auto key =
                textindex::CaptureKey(prefix + QFile::decodeName(QByteArray::fromStdString(names[i]))))
            if (const auto found = byKey.find(*key); found != byKey.end())
                windows[i] = found->second;
    return windows;
}

std::vector<std::string> CaptureWindows::appsOf(const QString& dayName,
                                                const std::vector<std::string>& names) {
    std::vector<std::string> apps;
    apps.reserve(names.size());
    for (const textindex::Window& w : windowsOf(dayName, names))
        apps.push_back(w.app.toStdString());
    return apps;
}
