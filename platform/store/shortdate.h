#pragma once
#include <QDate>
#include <QString>

// Today's day folder name and every day folder's name: ISO 8601, yyyy-MM-dd.
QString ShortDateString(const QDate& date);
