/*
 * Swaps the process-wide Qt message handler for one that sorts lines by category: a match is kept
 * in a list, the rest is forwarded. Qt takes a plain function pointer, so the state is static and
 * shared between instances, and only one may live at a time.
 */
#pragma once

#include <QByteArray>
#include <QStringList>
#include <QtGlobal>

#include <mutex>

// Collects, while it lives, the lines logged through one logging category ("korvane.ui"), from
// any thread; other lines go on to the handler there was before.
class CategoryLog
{
public:
    explicit CategoryLog(const char *category)
    {
        // Held across the install, so a line another thread logs at that moment waits until
        // previous_ is set.
        const std::lock_guard lock(mutex_);
        category_ = category;
        lines_.clear();
        previous_ = qInstallMessageHandler(&CategoryLog::handle);
    }
    ~CategoryLog()
    {
        qInstallMessageHandler(previous_);
        const std::lock_guard lock(mutex_);
        previous_ = nullptr;
    }
    CategoryLog(const CategoryLog &) = delete;
    CategoryLog &operator=(const CategoryLog &) = delete;

    QStringList lines() const
    {
        const std::lock_guard lock(mutex_);
        return lines_;
    }

private:
    static void handle(QtMsgType type, const QMessageLogContext &context, const QString &text)
    {
        QtMessageHandler passOn = nullptr;
        {
            const std::lock_guard lock(mutex_);
            if (category_ == QByteArray(context.category)) {
                lines_.append(text);
                return;
            }
            // Copied out so that the earlier handler runs with the lock released.
            passOn = previous_;
        }
        if (passOn)
            passOn(type, context, text);
    }

    static inline std::mutex mutex_;
    static inline QByteArray category_;
    static inline QStringList lines_;
    static inline QtMessageHandler previous_ = nullptr;
};
