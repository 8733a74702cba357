#pragma once

#include "data/db/tables/table_classes.h"
#include "ui/app_dialog.h"
#include "ui/jobs.h"

#include <QButtonGroup>
#include <QByteArray>
#include <QDate>
#include <QList>

#include <functional>
#include <optional>

class EvidenceThumbnail;
class FlowLayout;
class LimitedTextField;
class MoneyField;
class QComboBox;
class QLabel;
class QPushButton;

// What the creation dialog collects; nothing is cleaned or checked beyond the amount and the
// category here: the store applies its own rules.
struct MoneyEntryDraft
{
    qint64 amountVnd = 0;
    qint64 categoryId = 0;
    QString counterparty;
    QDate date;
    QList<QByteArray> newImages; // PNGs, in the order added
    QString note;
    MoneySource source = MoneySource::cash;
};

// "Lập phiếu thu" / "Lập phiếu chi": collects a new voucher of `kind` with up to three evidence
// pictures. Accepting it leaves the values in draft(). With `save`, "Lưu" first runs `save` with
// the draft on the database worker and closes once that succeeded; a refusal of the store shows
// in the error line and everything entered stays. Without `save` it writes nothing.
class MoneyEntryDialog : public AppDialog
{
    Q_OBJECT

public:
    using Save = std::function<void(const MoneyEntryDraft &draft)>;

    MoneyEntryDialog(QWidget *parent, const Jobs &jobs, MoneyKind kind,
        const QList<MoneyCategory> &categories, QDate today, Save save = {});

    MoneyEntryDraft draft() const;
    QString errorText() const;
    const QList<QByteArray> &newImages() const { return images_; }

    MoneyField *amountField() const { return amount_; }
    QComboBox *categoryChoice() const { return category_; }
    QAbstractButton *sourceChip(MoneySource source) const { return sources_->button(int(source)); }
    QPushButton *dateButton() const { return dateButton_; }
    QPushButton *addImageButton() const { return addImage_; }
    QPushButton *saveButton() const { return save_; }
    LimitedTextField *counterpartyField() const { return counterparty_; }
    LimitedTextField *noteField() const { return note_; }
    QList<EvidenceThumbnail *> thumbnails() const { return thumbnails_; }

    // The voucher's day; the picker offers today and the 31 days before it.
    void setDate(QDate date);
    // Adds a prepared PNG as if it had been picked.
    void addImage(const QByteArray &png);
    void removeImage(int index);

    static constexpr int kMaxImages = 3;

private:
    void pickDate();
    void pickImage();
    void submit();
    void setError(const QString &text);
    void showImages();

    Save persist_;
    Jobs jobs_;
    QDate today_;
    QDate date_;
    QList<QByteArray> images_;
    MoneyField *amount_;
    QComboBox *category_;
    QButtonGroup *sources_;
    QPushButton *dateButton_;
    LimitedTextField *counterparty_;
    LimitedTextField *note_;
    QLabel *imagesCaption_;
    QWidget *imagesRow_;
    FlowLayout *imagesFlow_;
    QList<EvidenceThumbnail *> thumbnails_;
    QPushButton *addImage_;
    QLabel *error_;
    QPushButton *save_;
};
