#pragma once

#include "data/db/fetched_rows.h"

#include <QString>

#include <optional>

class AppDatabase;

// The shop-wide setting stored under `key`, or none. Settings reads never fail: a value of the
// wrong kind (a number or bytes written by another tool) reads as missing, so its default
// applies.
std::optional<QString> readAppSetting(AppDatabase &db, const QString &key);

// readAppSetting started with AppDatabase::fetch: inside a transaction it crosses with the
// caller's next read, and its value is read when needed, with the same rule.
class AppSettingFetch
{
public:
    AppSettingFetch(AppDatabase &db, const QString &key);
    std::optional<QString> value() const;

private:
    const AppDatabase *db_;
    FetchedRows rows_;
};
