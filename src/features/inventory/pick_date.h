#pragma once

#include <QDate>
#include <QString>

#include <optional>

class QWidget;

// Asks for one day on a calendar, with `help` above it; days outside `earliest` … `latest`
// cannot be chosen. None when the picker was dismissed.
std::optional<QDate> pickDate(
    QWidget *parent, const QString &help, QDate initial, QDate earliest, QDate latest);
