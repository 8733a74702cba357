#pragma once

#include "data/db/tables/table_classes.h"
#include "domain/clock.h"
#include "ui/app_dialog.h"
#include "ui/jobs.h"

#include <QImage>
#include <QList>

#include <memory>

class AsyncBody;
class EvidenceThumbnail;
class MoneyRepository;
class QLabel;
class QPushButton;

// One voucher with its pictures. While the voucher is editable (not voided, entered today) it
// lets the person edit the note and add or remove pictures; until it is voided, void it with a
// reason. After every change it reads the voucher again, so its buttons follow what is stored.
class MoneyEntryDetail : public AppDialog
{
    Q_OBJECT

public:
    MoneyEntryDetail(QWidget *parent, const Jobs &jobs, std::shared_ptr<MoneyRepository> store,
        Clock clock, const MoneyEntry &entry, const QString &categoryName);

    const MoneyEntry &entry() const { return entry_; }
    const QList<MoneyAttachment> &attachments() const { return attachments_; }
    QString categoryName() const { return category_; }
    bool isLoaded() const { return loaded_; }
    // Not voided and entered on today's local date.
    bool isEditable() const;

    QPushButton *editNoteButton() const { return editNote_; }
    QPushButton *voidButton() const { return void_; }
    QPushButton *closeButton() const { return close_; }
    QPushButton *addImageButton() const { return addImage_; }
    QList<EvidenceThumbnail *> thumbnails() const { return thumbnails_; }
    // The value shown beside `label` ("Số tiền", "Ghi chú", …); empty when the row is absent.
    QString rowValue(const QString &label) const;

    // Reads the voucher, its pictures and the category names again.
    void reload();

private:
    struct Snapshot;
    void showSnapshot(const Snapshot &snapshot);
    QWidget *buildContent(const QList<QImage> &images);
    void editNote();
    void voidEntry();
    void addImage();
    void removeImage(qint64 attachmentId);
    void zoom(const QImage &image);

    Jobs jobs_;
    std::shared_ptr<MoneyRepository> store_;
    Clock clock_;
    MoneyEntry entry_;
    QList<MoneyAttachment> attachments_;
    QList<QImage> images_; // decoded with attachments_, index for index
    QString category_;
    bool loaded_ = false;

    AsyncBody *body_;
    QList<std::pair<QString, QLabel *>> rows_;
    QList<EvidenceThumbnail *> thumbnails_;
    QPushButton *addImage_ = nullptr;
    QPushButton *editNote_;
    QPushButton *void_;
    QPushButton *close_;
};
