#pragma once
// The captures a forgetting of the last minutes would delete: shared by the capture service, which deletes
// them, and the viewer, which names the span and their number before it asks the service to.
#include <QDateTime>
#include <QMetaType>
#include <QStringList>

namespace forgetting {

// Longest span one forgetting covers: a day.
inline constexpr int MaxForgetMinutes = 24 * 60;

struct ForgetPlan {
    QDateTime from, to;   // the span, both ends included (to the second)
    QStringList captures; // the captures taken in it, paths in the store, oldest first
    QStringList partial;  // captures of the span still being written (.jpg.part files)
};

// The captures of `storeFolder` taken from `from` to `to`.
ForgetPlan PlanForget(const QString& storeFolder, const QDateTime& from, const QDateTime& to);
// The captures of `storeFolder` taken in the last `minutes` up to `now`.
ForgetPlan PlanForget(const QString& storeFolder, const QDateTime& now, int minutes);

// "from 14:20:05 to 14:35:05 on 2026-05-01" (or with both days when the span crosses midnight).
QString DescribeSpan(const ForgetPlan& plan);
// The question asked before forgetting: the minutes, the span and the number of captures.
QString ForgetQuestion(const ForgetPlan& plan, int minutes);

} // namespace forgetting

Q_DECLARE_METATYPE(forgetting::ForgetPlan)
