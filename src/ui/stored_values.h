#pragma once

#include <QVariantList>

#include <functional>
#include <optional>
#include <utility>

// What a form of fields showed when it was last stored, so that it can tell whether it holds
// input a person has not saved: a screen asks before it is left with such input. A save under
// way counts as stored; one that failed leaves what it would have written unsaved.
class StoredValues
{
public:
    // `shown` reads the form's values as they stand (texts, a picture's bytes, …).
    explicit StoredValues(std::function<QVariantList()> shown)
        : shown_(std::move(shown))
    {
    }

    // What the form shows now is what is stored: it was just filled from the store.
    void takeShown()
    {
        stored_ = shown_();
        known_ = true;
    }
    // A save of what the form shows now begins.
    void saveBegins() { saving_ = shown_(); }
    // The save that began has ended; `saved` when it stored the values.
    void saveEnded(bool saved)
    {
        if (saved && saving_)
            stored_ = *saving_;
        saving_.reset();
    }
    // Whether the form shows values other than the stored ones (or those being saved).
    bool differ() const { return known_ && shown_() != saving_.value_or(stored_); }

private:
    std::function<QVariantList()> shown_;
    QVariantList stored_;
    std::optional<QVariantList> saving_;
    bool known_ = false;
};
