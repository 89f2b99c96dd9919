#include "platform/store/forget_plan.h"

#include "platform/store/shortdate.h"
#include "platform/index/text_index.h"

#include <QDir>

namespace forgetting {

namespace {

// Files of a day folder that belong to captures: the captures and the partial files they are written
// to first.
QString CaptureOf(const QString& fileName) {
    return fileName.endsWith(QLatin1String(".part")) ? fileName.chopped(5) : fileName;
}

} // namespace

ForgetPlan PlanForget(const QString& storeFolder, const QDateTime& from, const QDateTime& to) {
    ForgetPlan plan;
    plan.from = from;
    plan.to = to;
    const qint64 first = textindex::KeySecond(from) * textindex::kCapturesPerSecond;
    const qint64 last = (textindex::KeySecond(to) + 1) * textindex::kCapturesPerSecond - 1;
    const QDir store(storeFolder);
    for (QDate day = from.date(); day <= to.date(); day = day.addDays(1)) {
        const QString name = ShortDateString(day);
        const QStringList files = QDir(store.filePath(name))
                                      .entryList({QStringLiteral("*.jpg"), QStringLiteral("*.jpg.part")},
                                                 QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
        for (const QString& file : files) {
            const std::optional<qint64> key =
                textindex::CaptureKey(name + QLatin1Char('/') + CaptureOf(file));
            if (key && *key >= first && *key <= last)
                (file.endsWith(QLatin1String(".part")) ? plan.partial : plan.captures)
                    << name + QLatin1Char('/') + file;
        }
    }
    return plan;
}

ForgetPlan PlanForget(const QString& storeFolder, const QDateTime& now, int minutes) {
    return PlanForget(storeFolder, now.addSecs(-qint64(minutes) * 60), now);
}

QString DescribeSpan(const ForgetPlan& plan) {
    const QString time = QStringLiteral("HH:mm:ss");
    if (plan.from.date() == plan.to.date())
        return QStringLiteral("from %1 to %2 on %3")
            .arg(plan.from.toString(time), plan.to.toString(time), ShortDateString(plan.to.date()));
    return QStringLiteral("from %1 %2 to %3 %4")
        .arg(ShortDateString(plan.from.date()), plan.from.toString(time), ShortDateString(plan.to.date()),
             plan.to.toString(time));
}

QString ForgetQuestion(const ForgetPlan& plan, int minutes) {
    const qsizetype n = plan.captures.size();
    return QStringLiteral("Forget the last %1 minutes, %2: %3, with their text and thumbnails?\n\nThey are "
                          "deleted, not moved to the trash.")
        .arg(minutes)
        .arg(DescribeSpan(plan), n == 1 ? QStringLiteral("1 capture") : QStringLiteral("%1 captures").arg(n));
}

} // namespace forgetting
