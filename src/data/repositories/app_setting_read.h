#pragma once

#include <QString>

#include <optional>

class AppDatabase;

// The shop-wide setting stored under `key`, or none. Settings reads never fail: a value of the
// wrong kind (a number or bytes written by another tool) reads as missing, so its default
// applies.
std::optional<QString> readAppSetting(AppDatabase &db, const QString &key);
