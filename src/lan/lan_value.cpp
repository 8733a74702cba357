/*
 * Implements the text-key lookup of LanValue as a linear scan, so the earliest of duplicate keys
 * wins.
 */
#include "lan/lan_value.h"

const LanValue *LanValue::find(QStringView key) const
{
    if (!isMap())
        return nullptr;
    // Keys may be of any kind, so isText is asked first: toText on another kind would throw.
    for (const auto &[k, v] : toMap()) {
        if (k.isText() && k.toText() == key)
            return &v;
    }
    return nullptr;
}
