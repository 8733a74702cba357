/*
 * Lays out the one-page recovery sheet and sends it to a PDF in memory or to a printer. Both
 * outputs pass through paintRecoverySheet, which takes the scale and the printable area from the
 * device and has paintSheet place title, dateline, framed code and bullets from top to bottom.
 * Lengths stay in points until they are drawn, so the proportions are the same at any resolution.
 * recoverySheetPrinter wraps the printing in an action that reads the shop name and the clock anew
 * at each call.
 */
#include "features/auth/recovery_print.h"

#include "domain/app_exception.h"

#include "ui/app_fonts.h"
#include "domain/date_texts.h"
#include "ui/modal_windows.h"
#include "ui/recovery_code_dialog.h"

#include <QBuffer>
#include <QFontDatabase>
#include <QPainter>
#include <QPdfWriter>
#include <QPointer>
#include <QPrintDialog>
#include <QPrinter>
#include <QPrinterInfo>
#include <QStringList>

#include <stdexcept>

namespace {

// Lengths of the sheet, in points.
constexpr double kMarginPt = 32;
constexpr double kTitlePt = 20;
constexpr double kTitleGapPt = 4;
constexpr double kLinePt = 11;
constexpr double kSectionGapPt = 24;
constexpr double kBoxBorderPt = 1.5;
constexpr double kBoxPaddingPt = 16;
constexpr double kCodePt = 18;
constexpr double kCodeLetterSpacingPt = 1;
constexpr double kBulletGapPt = 8;
constexpr double kBulletIndentPt = 14;

// Any kind but `owner` gets the backup wording, here and in bulletsFor, so a further kind needs
// its own branch in both.
QString titleFor(RecoveryKind kind)
{
    return kind == RecoveryKind::owner ? QStringLiteral("Mã khôi phục tài khoản Chủ")
                                       : QStringLiteral("Mã khôi phục sao lưu");
}

QStringList bulletsFor(RecoveryKind kind)
{
    if (kind == RecoveryKind::owner)
        return {
            QStringLiteral("Dùng khi quên PIN của Chủ: màn hình đăng nhập → \"Chủ quên PIN?\"."),
            QStringLiteral("Mã chỉ dùng được MỘT lần; dùng xong ứng dụng cấp mã mới."),
            QStringLiteral("Ai có tờ giấy này đều đặt lại được PIN của Chủ: hãy cất nơi an toàn, "
                           "không chụp ảnh, không gửi qua mạng."),
            QStringLiteral(
                "Tạo mã mới ở Cài đặt → Nhân viên và bảo mật sẽ làm mã này hết hiệu lực."),
        };
    return {
        QStringLiteral("Dùng để MỞ các tệp sao lưu (.korvane) khi quên mật khẩu sao lưu: Khôi "
                       "phục → chọn tệp → \"Mã khôi phục\"."),
        QStringLiteral("Dùng được nhiều lần cho mọi bản sao lưu được tạo khi mã này còn hiệu lực."),
        QStringLiteral("Ai có tờ giấy này VÀ có tệp sao lưu đều đọc được dữ liệu: cất nơi an toàn, "
                       "không chụp ảnh, không để chung với ổ USB sao lưu."),
        QStringLiteral("NẾU MẤT CẢ mật khẩu và mã này, các bản sao lưu mã hóa không thể mở lại."),
    };
}

// The program's font at `points`, bold or regular. The font is registered here as well, so
// the sheet has it even where no window was themed first.
QFont sheetFont(double points, bool bold)
{
    // Worked out on the first call and kept for every later font. When loading yields no family
    // name, the system's general font stands in.
    static const QString family = [] {
        const QString loaded = loadAppFonts();
        return loaded.isEmpty() ? QFontDatabase::systemFont(QFontDatabase::GeneralFont).family()
                                : loaded;
    }();
    QFont font(family);
    // Font sizes stay in points because Qt scales them to the device itself; putting them through
    // px() as well would enlarge them twice.
    font.setPointSizeF(points);
    font.setWeight(bold ? QFont::Bold : QFont::Normal);
    return font;
}

// Lays the sheet out top-down inside the printable area, in device pixels.
class SheetPainter
{
public:
    SheetPainter(QPainter &painter, const QRectF &area, double pixelsPerPoint)
        : painter_(painter)
        , area_(area)
        , perPoint_(pixelsPerPoint)
        , top_(area.top())
    { }

    // Draws `text` wrapped across the width left of `indentPt`; returns its height.
    void text(const QString &text, const QFont &font, double indentPt = 0,
        Qt::Alignment alignment = Qt::AlignLeft)
    {
        painter_.setFont(font);
        const QRectF room(
            area_.left() + px(indentPt), top_, area_.width() - px(indentPt), area_.bottom() - top_);
        const int flags = int(alignment) | Qt::AlignTop | Qt::TextWordWrap;
        QRectF used;
        // `used` receives the rectangle the wrapped text really took, so a title that runs to two
        // lines pushes everything after it down.
        painter_.drawText(room, flags, text, &used);
        top_ += used.height();
    }

    // The dot is drawn first and leaves `top_` alone, so it shares the first line of the text;
    // text() then moves `top_` past the whole bullet.
    void bullet(const QString &text, const QFont &font)
    {
        painter_.setFont(font);
        painter_.drawText(QRectF(area_.left(), top_, px(kBulletIndentPt), area_.height()),
            Qt::AlignLeft | Qt::AlignTop, QStringLiteral("•"));
        // The parameter `text` hides the method of the same name, hence `this->`.
        this->text(text, font, kBulletIndentPt);
    }

    // The code centred in a framed box across the full width.
    void codeBox(const QString &code)
    {
        QFont font = sheetFont(kCodePt, true);
        // The spacing of a font is scaled with it to the device's resolution, like its size.
        font.setLetterSpacing(QFont::AbsoluteSpacing, kCodeLetterSpacingPt);
        // Must come before fontMetrics() and boundingRect() below, which both measure with the
        // painter's current font.
        painter_.setFont(font);
        const double padding = px(kBoxPaddingPt);
        const QRectF textRoom(area_.left() + padding, top_ + padding, area_.width() - 2 * padding,
            area_.bottom() - top_);
        // The code is fitted to the width inside the padding. A5 is about 420 points wide: the
        // margins leave 356 and the padding on both sides leaves 324.
        const QString lines = recoveryCodeLines(code, painter_.fontMetrics(), textRoom.width());
        // Measured before drawing, because the frame's height follows from the number of lines:
        // their height plus the padding above and below.
        const QRectF used = painter_.boundingRect(textRoom, Qt::AlignHCenter | Qt::AlignTop, lines);
        const QRectF box(area_.left(), top_, area_.width(), used.height() + 2 * padding);
        painter_.drawText(textRoom, Qt::AlignHCenter | Qt::AlignTop, lines);

        QPen border(Qt::black);
        border.setWidthF(px(kBoxBorderPt));
        painter_.setPen(border);
        painter_.setBrush(Qt::NoBrush);
        // A pen is centred on the edge it follows. Moving the rectangle in by half the border,
        // 0.75 points, keeps the whole stroke inside the box and so inside the printable area.
        const double half = border.widthF() / 2;
        painter_.drawRect(box.adjusted(half, half, -half, -half));
        // Puts a plain pen back, so the thick border pen does not stay on the painter for what
        // follows.
        painter_.setPen(Qt::black);
        top_ = box.bottom();
    }

    void gap(double points) { top_ += px(points); }

private:
    // At 600 dots per inch `perPoint_` is 600 / 72, about 8.33, so 16 points of padding become
    // about 133 pixels.
    double px(double points) const { return points * perPoint_; }

    QPainter &painter_;
    QRectF area_;
    double perPoint_;
    // Where the next item starts. It only moves down, so the order of the calls in paintSheet is
    // the order on the page.
    double top_;
};

void paintSheet(
    QPainter &painter, const QRectF &area, double pixelsPerPoint, const RecoverySheet &sheet)
{
    painter.setPen(Qt::black);
    SheetPainter page(painter, area, pixelsPerPoint);
    page.text(titleFor(sheet.kind), sheetFont(kTitlePt, true));
    page.gap(kTitleGapPt);
    page.text(sheet.shopName + QStringLiteral(" · Korvane · tạo ngày ") + dmy(sheet.at),
        sheetFont(kLinePt, false));
    page.gap(kSectionGapPt);
    page.codeBox(sheet.code);
    page.gap(kSectionGapPt);
    const QStringList bullets = bulletsFor(sheet.kind);
    for (qsizetype i = 0; i < bullets.size(); ++i) {
        // The gap goes between bullets only; the space above the first one is the section gap.
        if (i > 0)
            page.gap(kBulletGapPt);
        page.bullet(bullets[i], sheetFont(kLinePt, false));
    }
}

} // namespace

QPageLayout recoverySheetLayout()
{
    return QPageLayout(QPageSize(QPageSize::A5), QPageLayout::Portrait,
        QMarginsF(kMarginPt, kMarginPt, kMarginPt, kMarginPt), QPageLayout::Point);
}

bool paintRecoverySheet(QPagedPaintDevice &device, const RecoverySheet &sheet)
{
    QPainter painter;
    // A device that cannot start, such as a printer that refuses the job, ends here with nothing
    // painted.
    if (!painter.begin(&device))
        return false;
    const int resolution = device.logicalDpiY();
    const QRectF area = device.pageLayout().paintRectPixels(resolution);
    // The painter starts at the corner of the printable area, not of the paper.
    paintSheet(painter, QRectF(QPointF(0, 0), area.size()), resolution / 72.0, sheet);
    // Ending the painter completes the output, so its result counts as part of the painting.
    return painter.end();
}

QByteArray buildRecoveryCodePdf(const RecoverySheet &sheet)
{
    // The inner block destroys the writer and then its buffer before `bytes` is returned, so
    // neither still refers to the array.
    QByteArray bytes;
    {
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        QPdfWriter writer(&buffer);
        writer.setTitle(titleFor(sheet.kind));
        writer.setCreator(QStringLiteral("Korvane"));
        // Set before the painter begins, so that the first and only page already has this size and
        // these margins.
        writer.setPageLayout(recoverySheetLayout());
        if (!paintRecoverySheet(writer, sheet))
            throw std::runtime_error("the recovery sheet could not be painted");
    }
    return bytes;
}

void printRecoveryCode(QWidget *parent, const RecoverySheet &sheet)
{
    QPrinter printer(QPrinter::HighResolution);
    printer.setDocName(QString::fromLatin1(kRecoverySheetJobName));
    printer.setPageLayout(recoverySheetLayout());
    // Stops before a dialog is shown. This is a plain runtime_error, while failures after the
    // dialog are AppExceptions carrying a sentence for the person.
    if (!printer.isValid())
        throw std::runtime_error("no printer is available");
    ScopedDialog<QPrintDialog> dialog(&printer, parent);
    // The sheet shows a live secret, so the dialog is not to offer saving it as a file.
    dialog->setOption(QAbstractPrintDialog::PrintToFile, false);
    if (!dialog.exec())
        return;
    if (paintRecoverySheet(printer, sheet))
        return;
    // The dialog did open: say what went wrong after it.
    if (QPrinterInfo::availablePrinterNames().isEmpty())
        throw AppException(QStringLiteral(
            "Chưa có máy in nào được cài trên máy này nên không in được. Hãy viết mã ra giấy."));
    throw AppException(QStringLiteral("Máy in không nhận trang in. Hãy viết mã ra giấy."));
}

PrintRecoverySheet recoverySheetPrinter(
    QWidget *parent, std::function<std::optional<QString>()> shopName, Clock clock)
{
    // The action may outlive the widget it was made for; printRecoveryCode then gets null instead
    // of a dangling pointer.
    const QPointer<QWidget> owner(parent);
    return [owner, shopName = std::move(shopName), clock = std::move(clock)](
               const QString &code, RecoveryKind kind) {
        // An empty `shopName` function is allowed and counts as an unknown name.
        const std::optional<QString> name = shopName ? shopName() : std::nullopt;
        printRecoveryCode(owner, {code, kind, name.value_or(QStringLiteral("Korvane")), clock()});
    };
}
