#pragma once

#include "admin/admin_fixture.h"
#include "data/repositories/money_repository.h"
#include "support/wait_for.h"
#include "ui/file_dialogs.h"

#include <QBuffer>
#include <QImage>

// The admin fixture with a signed-in manager and the money store of the open data.
class MoneyUiFixture : public AdminFixture
{
protected:
    // The base set-up comes first, because signing in needs what it prepares.
    void SetUp() override
    {
        AdminFixture::SetUp();
        signInAs(StaffRole::manager);
    }
    // The picker set by pickFilesGiving holds a pointer to this fixture, so it is replaced before
    // the fixture goes away.
    void TearDown() override { setFileDialogs(FileDialogs::system()); }

    std::shared_ptr<MoneyRepository> moneyStore() { return services().stores()->money(); }

    QDate today() { return services().clock()().date(); }

    // Takes the first category of the kind; the list must not be empty, as first() needs an
    // element.
    qint64 category(MoneyKind kind)
    {
        auto store = moneyStore();
        return onWorker([store, kind] { return store->categories(kind).first().id; });
    }
    // Dates the voucher today and returns its new id, which tests keep for voiding, attaching
    // pictures or reading it back.
    qint64 addEntry(MoneyKind kind, qint64 amount, MoneySource source = MoneySource::cash,
        const QString &note = {}, const QString &counterparty = {})
    {
        auto store = moneyStore();
        const qint64 categoryId = category(kind);
        const NewMoneyEntry entry {.kind = kind,
            .amountVnd = amount,
            .categoryId = categoryId,
            .source = source,
            .date = today(),
            .note = note,
            .counterparty = counterparty};
        return onWorker([store, entry] { return store->addEntry(entry); });
    }
    // Moves the moment the voucher was entered, as if it had been entered then.
    void setCreatedAt(qint64 id, const QDateTime &at)
    {
        AppDatabase &db = *services().database();
        onWorker([&db, id, at] {
            // The time is stored in whole seconds, so any milliseconds in `at` are lost.
            db.customUpdate(QStringLiteral("UPDATE money_entries SET created_at = ?1 WHERE id = ?2"),
                {at.toSecsSinceEpoch(), id}, {QStringLiteral("money_entries")});
        });
    }
    MoneyEntry entry(qint64 id)
    {
        auto store = moneyStore();
        return onWorker([store, id] { return store->getEntry(id); });
    }
    // Makes "Thêm ảnh" pick `bytes` (none = cancel) and counts the dialogs it opened.
    void pickFilesGiving(std::optional<QByteArray> bytes)
    {
        // Starts from the system dialogs and swaps only pickFile; the other dialogs stay as they
        // are.
        FileDialogs dialogs = FileDialogs::system();
        dialogs.pickFile = [this, bytes](QWidget *, const QStringList &extensions,
                               const QString &typeLabel) -> std::optional<QString> {
            // Counted before the cancel check, so a cancelled pick counts too.
            ++filePicks;
            lastExtensions = extensions;
            lastTypeLabel = typeLabel;
            if (!bytes)
                return std::nullopt;
            return fileHolding(*bytes);
        };
        setFileDialogs(dialogs);
    }

    static QByteArray png(int w, int h, QColor colour = Qt::darkGreen)
    {
        QImage image(w, h, QImage::Format_RGB32);
        image.fill(colour);
        QByteArray bytes;
        QBuffer out(&bytes);
        // The buffer has to be open for writing before the image can be saved into it.
        out.open(QIODevice::WriteOnly);
        image.save(&out, "PNG");
        return bytes;
    }

    int filePicks = 0;
    QStringList lastExtensions;
    QString lastTypeLabel;
};
