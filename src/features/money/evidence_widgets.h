#pragma once

#include <QAbstractButton>
#include <QByteArray>
#include <QDialog>
#include <QImage>

#include <functional>

class QToolButton;

// A square picture cropped to fill its box, with an optional small cancel button at its top
// right corner. A click on the picture emits clicked(); the cancel button emits
// removeRequested(). A picture that could not be decoded shows a placeholder.
class EvidenceThumbnail : public QAbstractButton
{
    Q_OBJECT

public:
    EvidenceThumbnail(const QImage &image, int side, bool removable, QWidget *parent = nullptr);

    QToolButton *removeButton() const { return remove_; }
    bool showsPlaceholder() const { return image_.isNull(); }

signals:
    void removeRequested();

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QImage image_;
    QToolButton *remove_ = nullptr;
};

// A stored picture at full size in a view that pans (drag, scroll) and zooms (Ctrl + wheel,
// + and -); Escape closes it.
class EvidenceZoomDialog : public QDialog
{
    Q_OBJECT

public:
    EvidenceZoomDialog(const QImage &image, QWidget *parent = nullptr);
};

// The stored picture of `base64` decoded for showing, or a null image when the text is damaged
// or the picture is no PNG of a stored picture's size (see decodeStoredPicture). Touches no
// database and may take a moment: run it on the background lane.
QImage storedEvidenceImage(const QString &base64);
