#include "platform/store/shortdate.h"

// Built from the numbers, not from any locale, so every machine names a day's folder the same way.
QString ShortDateString(const QDate& date) {
    if (!date.isValid())
        return {};
    return QStringLiteral("%1-%2-%3")
        .arg(date.year(), 4, 10, QLatin1Char('0'))
        .arg(date.month(), 2, 10, QLatin1Char('0'))
        .arg(date.day(), 2, 10, QLatin1Char('0'));
}
