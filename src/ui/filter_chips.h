#pragma once

#include <QAbstractButton>
#include <QButtonGroup>
#include <QLayout>
#include <QPushButton>

#include <functional>
#include <optional>
#include <utility>

// A checkable chip that leaves Enter to the dialog's or page's own default button.
QPushButton *filterChip(const QString &text);

// The chips of one filter over an enum: "all" (no value) first, then one chip per value, one
// checked at a time, "all" at first. The chips are appended to the layout given; a click on a
// chip hands its filter to `onPick` (the page then checks that chip with `check`, as it does
// when the filter is set from elsewhere). Owned by `owner`.
template<class E> class FilterChips : public QButtonGroup
{
public:
    FilterChips(QObject *owner, QLayout *into, const QString &allText,
        const QList<std::pair<E, QString>> &values, std::function<void(std::optional<E>)> onPick)
        : QButtonGroup(owner)
    {
        add(into, allText, std::nullopt);
        for (const auto &[value, text] : values)
            add(into, text, value);
        button(idOf(std::nullopt))->setChecked(true);
        connect(this, &QButtonGroup::idClicked, this,
            [onPick = std::move(onPick)](int id) { onPick(valueOf(id)); });
    }

    // The chip of `value` (none: "all"), null for a value that has no chip.
    QAbstractButton *chip(std::optional<E> value) const { return button(idOf(value)); }

    // Shows `value` as the filter in force.
    void check(std::optional<E> value)
    {
        if (QAbstractButton *c = chip(value))
            c->setChecked(true);
    }

private:
    static int idOf(std::optional<E> value) { return value ? int(*value) + 1 : 0; }
    static std::optional<E> valueOf(int id)
    {
        return id == 0 ? std::nullopt : std::optional<E>(E(id - 1));
    }

    void add(QLayout *into, const QString &text, std::optional<E> value)
    {
        QPushButton *c = filterChip(text);
        addButton(c, idOf(value));
        into->addWidget(c);
    }
};
