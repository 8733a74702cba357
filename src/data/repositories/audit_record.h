#pragma once

#include "domain/actor.h"

#include <QString>

#include <optional>

// The optional parts of one audit row.
struct AuditRecord
{
    std::optional<Actor> by {}; // who acted, when it is not the signed-in person (an approver)
    std::optional<QString> detail {};
    QString outcome = QStringLiteral("ok");
    std::optional<QString> targetId {};
    std::optional<QString> targetType {};
};
